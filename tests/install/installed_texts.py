"""The launcher's and the software-centre description's texts, split into the English ones and
the translations that po/ merges in beside them."""

import re
import xml.etree.ElementTree as ElementTree

from installed_layout import SOURCE_DIR

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
LOCALISED_KEY = re.compile(r"^[A-Za-z0-9-]+\[[^]]+\]\s*=")


def catalogue_languages():
    """The languages po/LINGUAS lists, in its order."""
    text = (SOURCE_DIR / "po" / "LINGUAS").read_text()
    return [word for line in text.splitlines() if not line.startswith("#")
            for word in line.split()]


def desktop_groups(text):
    """{group: {key: value}} of a desktop entry, localised keys such as Name[de] included."""
    groups = {}
    current = None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            current = groups.setdefault(line[1:-1], {})
        elif "=" in line and not line.startswith("#") and current is not None:
            key, value = line.split("=", 1)
            current[key.strip()] = value.strip()
    return groups


def desktop_english_lines(text):
    """The entry's lines without the localised keys."""
    return [line for line in text.splitlines() if not LOCALISED_KEY.match(line)]


def metainfo_english(path):
    """The description with every element in another language taken out, in canonical form."""
    root = ElementTree.parse(path).getroot()
    for parent in list(root.iter()):
        for child in [c for c in parent if c.get(XML_LANG) is not None]:
            parent.remove(child)
    return ElementTree.canonicalize(ElementTree.tostring(root, encoding="unicode"),
                                    strip_text=True)


def metainfo_english_from_source(text):
    return ElementTree.canonicalize(text, strip_text=True)


def texts_by_language(component, path):
    """{language or None: [text of each element at path]}, whitespace folded."""
    found = {}
    for element in component.iterfind(path):
        text = " ".join("".join(element.itertext()).split())
        found.setdefault(element.get(XML_LANG), []).append(text)
    return found
