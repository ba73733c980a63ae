"""The translation gate: every text the window or the command line shows goes through Qt's
translation, and every catalogue of a language declared complete is finished.

The scanner is pragmatic: a string literal handed straight to one of Qt's text-setting calls
(setText, setToolTip, a QAction's or a button's title, a message box's texts, ...) is a text the
user reads in English whatever their language. A literal that must stay as it is (a name, a key)
carries the marker `notr` in a comment on its line."""

import os
import re
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("LUMIWAND_SOURCE_DIR", Path(__file__).resolve().parents[2]))
# Where the user's texts are set on widgets: the window and the desktop services with start-up.
SCANNED_FOLDERS = ("window", "platform/qt", "platform/qt/startup")
# The languages whose catalogues must be complete; a new language joins once translated.
COMPLETE_LANGUAGES = ("de", "fr", "es")
TRANSLATIONS = SOURCE_DIR / "translations"
ESCAPE_MARKER = "notr"

TEXT_CALLS = (
    "setText|setWindowTitle|setToolTip|setWhatsThis|setStatusTip|setAccessibleName|"
    "setAccessibleDescription|setPlaceholderText|setInformativeText|setDetailedText|setTitle|"
    "addAction|addItem|addButton|addMenu|setHorizontalHeaderLabels|setApplicationDescription|"
    "showWarningBox|getOpenFileName|getSaveFileName|information|warning|question|critical")
TEXT_WIDGETS = "QAction|QLabel|QPushButton|QCheckBox|QRadioButton|QGroupBox|QMenu|QMessageBox"
# A literal as the first text argument: right after the call's parenthesis, or after one
# leading non-text argument (a parent, an icon, a standard icon) for the calls that take one.
UNMARKED = re.compile(
    r"(?:\b(?:" + TEXT_CALLS + r")|\bnew\s+(?:" + TEXT_WIDGETS + r")|\b(?:" + TEXT_WIDGETS +
    r")\s+\w+)\s*\(\s*(?:[\w:>.\-*&]+\s*,\s*)?(?:\{\s*)?\"([^\"]*[A-Za-z][^\"]*)\"")


def unmarked_texts(text):
    """(line number, literal) for each literal handed to a text-setting call untranslated."""
    found = []
    # Calls that span lines are joined, keeping each line's number at its start.
    for number, line in enumerate(text.splitlines(), start=1):
        if ESCAPE_MARKER in line.split("//", 1)[-1] and "//" in line:
            continue
        for match in UNMARKED.finditer(line):
            found.append((number, match.group(1)))
    return found


def unfinished_entries(ts_path):
    """The source texts of entries a translator has not finished, or that lupdate left behind."""
    entries = []
    for message in ElementTree.parse(ts_path).getroot().iter("message"):
        translation = message.find("translation")
        source = message.findtext("source", default="")
        kind = translation.get("type", "") if translation is not None else "unfinished"
        forms = [] if translation is None else list(translation.iter("numerusform"))
        empty = translation is None or (
            not (translation.text or "").strip() and not any((f.text or "").strip() for f in forms))
        if kind in ("unfinished", "obsolete", "vanished") or empty:
            entries.append(f"{source!r} ({kind or 'empty'})")
    return entries


class ScannerTest(unittest.TestCase):
    CASES = (
        ('button->setToolTip("Turn the blade on");', True),
        ('auto* a = new QAction("&Quit", this);', True),
        ('box.setWindowTitle("About Lumiwand");', True),
        ('QMessageBox ask(QMessageBox::Question, "Record Motion",', True),
        ('showWarningBox(window, "Can\'t play", problem);', True),
        ('table->setHorizontalHeaderLabels({"Shortcut", "Action"});', True),
        ('button->setToolTip(tr("Turn the blade on"));', False),
        ('box.setWindowTitle(QCoreApplication::translate("AboutBox", "About Lumiwand"));', False),
        ('button->setObjectName("powerButton");', False),
        ('label->setText(text);', False),
        ('box.setWindowTitle("Lumiwand");  // notr: the window manager finds us by it', False),
        ('line->setText(QString());', False),
    )

    def test_literals_handed_to_text_calls_are_caught(self):
        for line, caught in self.CASES:
            with self.subTest(line=line):
                self.assertEqual(bool(unmarked_texts(line)), caught)


class TranslationGateTest(unittest.TestCase):
    def test_every_user_visible_literal_is_marked(self):
        problems = []
        for folder in SCANNED_FOLDERS:
            for path in sorted((SOURCE_DIR / folder).glob("*.cpp")) + sorted(
                    (SOURCE_DIR / folder).glob("*.h")):
                for number, literal in unmarked_texts(path.read_text(encoding="utf-8")):
                    problems.append(f"{path.relative_to(SOURCE_DIR)}:{number}: {literal!r}")
        self.assertEqual(problems, [], "texts shown untranslated; wrap them in tr() or "
                         "QCoreApplication::translate(), or mark a fixed one with // notr")

    def test_complete_languages_have_no_unfinished_entries(self):
        for language in COMPLETE_LANGUAGES:
            with self.subTest(language=language):
                ts_path = TRANSLATIONS / f"lumiwand_{language}.ts"
                self.assertTrue(ts_path.is_file(), f"{ts_path} is missing")
                unfinished = unfinished_entries(ts_path)
                self.assertEqual(unfinished, [], f"{ts_path.name}: {len(unfinished)} entries "
                                 "unfinished or left behind")


if __name__ == "__main__":
    unittest.main()
