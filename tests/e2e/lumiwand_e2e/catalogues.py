"""The window's translation catalogues (translations/*.ts), read as the suites' expectations, so a
translator's better wording never breaks a test; an entry not yet translated reads as None."""

import xml.etree.ElementTree as ElementTree
from pathlib import Path

from .environment import SOURCE_DIR


def translation(language, context, source):
    """The catalogue's finished translation of `source` in `context`, or None."""
    source_dir = Path(SOURCE_DIR) if SOURCE_DIR else Path(__file__).resolve().parents[3]
    catalogue = source_dir / "translations" / f"lumiwand_{language}.ts"
    root = ElementTree.parse(catalogue).getroot()
    for group in root.iter("context"):
        if group.findtext("name") != context:
            continue
        for message in group.iter("message"):
            if message.findtext("source") != source:
                continue
            text = message.find("translation")
            if text is None or text.get("type") in ("unfinished", "obsolete", "vanished"):
                return None
            return text.text or None
    return None


def plain(text):
    """A title as screen readers read it: the mnemonic's marker out, a doubled one kept."""
    return text.replace("&&", "\x01").replace("&", "").replace("\x01", "&")
