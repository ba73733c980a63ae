"""The debug panel and the report button as a user reaches them: found by name, clicked for real."""

import lumiwand_e2e as e2e

DEBUG_BUTTON = "Debug"
# The line under the plot is the window's status bar; its text is what a screen reader reads.
STATUS_BAR_ROLE = "status bar"
STATUS_TEXT_ROLE = "label"
# The Debug button stays pressed while the panel is open; Qt offers it to screen readers as a
# check box, checked while the panel shows.
DEBUG_BUTTON_ROLE = "check box"
DEBUG_WINDOW = "Debug"
STATUS_FIELD = "Status"
SEND_REPORT = "Send error report"
NOTHING_TO_REPORT = "Nothing to report"
THANK_YOU = "Thank you!"
# The report button's name follows its title, which the app changes as the run goes on.
REPORT_TITLES = (SEND_REPORT, NOTHING_TO_REPORT, THANK_YOU)


def show_debug_panel(app, widgets):
    """Clicks the debug button unless the panel is already up; returns the status text field."""
    field = _status_field(widgets, e2e.WIDGET_DEADLINE / 4)
    if field is None:
        before = app.stderr_lines()[-1].index
        widgets.click(widgets.find(DEBUG_BUTTON, DEBUG_BUTTON_ROLE))
        app.wait_for_line(r"Debug on$", after=before)
        field = _status_field(widgets, e2e.WIDGET_DEADLINE)
    if field is None:
        raise AssertionError("the %r panel shows no status field; tree:\n%s" % (DEBUG_WINDOW, widgets.dump()))
    return field


def _status_field(widgets, deadline):
    def search():
        application = widgets._application()
        if application is None:
            return None
        # The panel is a top-level window of its own: a direct child of the application.
        for index in range(application.childCount):
            window = application.getChildAtIndex(index)
            if window is not None and window.name == DEBUG_WINDOW:
                if not widgets.showing(window):
                    return None
                for node in widgets._walk(window):
                    if node.name == STATUS_FIELD and node.getRoleName() != "label":
                        return node
        return None

    return e2e.wait_until(search, deadline, 0.2)


def status_text(app, widgets, expected_lines=4):
    """The status text once it has been written (it has four lines)."""
    field = show_debug_panel(app, widgets)
    seen = []

    def written():
        text = widgets.text(field)
        seen[:] = [text]
        return text.count("\n") == expected_lines - 1 and "Class: " in text

    if not e2e.wait_until(written, e2e.WIDGET_DEADLINE, 0.2):
        raise AssertionError("expected a %d-line status text in the debug panel; saw %r\n%s" % (
            expected_lines, seen[0] if seen else None, app.stderr_tail()))
    return seen[0]


def report_button(widgets):
    """The report button, whichever title it has by now."""
    def search():
        application = widgets._application()
        if application is None:
            return None
        for node in widgets._walk(application):
            if node.getRoleName() == "push button" and node.name in REPORT_TITLES:
                return node
        return None

    found = e2e.wait_until(search, e2e.WIDGET_DEADLINE, 0.2)
    if found is None:
        raise AssertionError("no report button in the window; tree:\n%s" % widgets.dump())
    return found


def toggle_debug_panel(app, widgets):
    """Clicks the debug button for real and waits for the app to log the new state: the proof
    that the window still takes input. Answers the line it logged ("Debug on" or "Debug off")."""
    before = app.stderr_lines()[-1].index
    widgets.click(widgets.find(DEBUG_BUTTON, DEBUG_BUTTON_ROLE))
    return app.wait_for_line(r"Debug (on|off)$", after=before)


def status_bar(widgets):
    """The window's status line, found by its role: it carries no name of its own."""
    return widgets.find(role=STATUS_BAR_ROLE)


def _status_lines(widgets):
    bar = widgets.refresh(status_bar(widgets))
    lines = []
    for index in range(bar.childCount):
        child = bar.getChildAtIndex(index)
        if child is not None and child.getRoleName() == STATUS_TEXT_ROLE:
            lines.append(widgets.refresh(child))
    if not lines:
        raise AssertionError("the status bar holds no text; tree:\n%s" % widgets.dump())
    return lines


def status_line_text(widgets):
    """What the status line says about the blade, as a screen reader reads it: its first text's
    accessible name."""
    return _status_lines(widgets)[0].name


def status_action_text(widgets):
    """The answer to the user's last action (the report, the update check), on the status line's
    second text while it shows; empty when there is none."""
    lines = _status_lines(widgets)[1:]
    return lines[0].name if lines and widgets.showing(lines[0]) else ""


def do_action(widgets, node, name):
    """Runs one of the control's accessible actions by name, as an assistive tool does."""
    action = widgets.refresh(node).queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if name not in names:
        raise AssertionError("%r offers no %r action, only %r" % (node.name, name, names))
    action.doAction(names.index(name))


def debug_panel_showing(widgets):
    """Whether the debug panel's window is on screen."""
    application = widgets._application()
    if application is None:
        return False
    for index in range(application.childCount):
        window = application.getChildAtIndex(index)
        if window is not None and window.name == DEBUG_WINDOW:
            return widgets.showing(window)
    return False
