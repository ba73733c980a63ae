"""The launcher's and the description's gettext catalogues in po/: every language po/LINGUAS lists
is complete (no untranslated or fuzzy entry), and the catalogues and po/lumiwand.pot hold exactly
the English texts of the files po/POTFILES names, so a changed English text cannot ship with a
translation of what it said before. Checked on the repository, and on copies with one fault each."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

SOURCE_DIR = Path(os.environ.get("LUMIWAND_SOURCE_DIR", Path(__file__).resolve().parents[2]))
DEADLINE_S = 60
# Messages with an msgid; the header's empty one and obsolete ("#~") entries are not among them.
MSGID = re.compile(r'^msgid ((?:"(?:[^"\\]|\\.)*"\n)+)', re.MULTILINE)
# What `msgfmt --statistics` says of a catalogue with nothing left to do.
COMPLETE = re.compile(r"\d+ translated messages?\.")


def listed(path):
    """The words of a LINGUAS or POTFILES list, comment lines left out."""
    return [word for line in path.read_text().splitlines() if not line.startswith("#")
            for word in line.split()]


def msgids(path):
    ids = {"".join(re.findall(r'"((?:[^"\\]|\\.)*)"', block))
           for block in MSGID.findall(path.read_text())}
    return ids - {""}


def extracted_msgids(root, work):
    pot = work / "extracted.pot"
    done = subprocess.run(
        ["xgettext", "--from-code=UTF-8", f"--directory={root}",
         f"--files-from={root / 'po' / 'POTFILES'}", f"--output={pot}"],
        capture_output=True, text=True, timeout=DEADLINE_S)
    if done.returncode != 0:
        raise AssertionError(f"xgettext failed: {done.stderr}")
    return msgids(pot)


def catalogue_faults(root):
    """One line for each thing wrong with the catalogues under root/po; none when all is well."""
    po = root / "po"
    faults = []
    with tempfile.TemporaryDirectory(prefix="lumiwand-po-") as work:
        current = extracted_msgids(root, Path(work))
    if msgids(po / "lumiwand.pot") != current:
        faults.append("lumiwand.pot: not the texts of the files POTFILES names; "
                      "build the lumiwand_update_po target")
    for language in listed(po / "LINGUAS"):
        catalogue = po / f"{language}.po"
        if not catalogue.is_file():
            faults.append(f"{language}: LINGUAS lists it, but {language}.po does not exist")
            continue
        done = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull,
                               str(catalogue)], capture_output=True, text=True,
                              timeout=DEADLINE_S)
        report = done.stderr.strip()
        if done.returncode != 0 or not COMPLETE.fullmatch(report):
            faults.append(f"{language}.po: {report}")
        missing, stale = current - msgids(catalogue), msgids(catalogue) - current
        if missing or stale:
            faults.append(f"{language}.po: lacks {sorted(missing)}, "
                          f"translates texts no longer there {sorted(stale)}")
    return faults


def edit(path, old, new):
    text = path.read_text()
    assert old in text, f"{old!r} not in {path}"
    path.write_text(text.replace(old, new, 1))


def empty_a_translation(root):
    edit(root / "po" / "fr.po", 'msgstr "Essayer la démo"', 'msgstr ""')


def mark_a_translation_fuzzy(root):
    edit(root / "po" / "es.po", '\nmsgid "Try the Demo"', '\n#, fuzzy\nmsgid "Try the Demo"')


def change_an_english_text(root):
    edit(root / "resources" / "lumiwand.desktop.in", "Name=Try the Demo", "Name=Play the Demo")


def list_a_language_without_catalogue(root):
    with (root / "po" / "LINGUAS").open("a") as linguas:
        linguas.write("it\n")


class Catalogues(unittest.TestCase):
    def test_shipped_catalogues_are_complete_and_current(self):
        self.assertEqual(catalogue_faults(SOURCE_DIR), [])

    def test_each_fault_is_named(self):
        # The line that names each fault starts with the file and holds the word.
        for fault, (start, word) in [(empty_a_translation, ("fr.po: ", "untranslated")),
                                     (mark_a_translation_fuzzy, ("es.po: ", "fuzzy")),
                                     (change_an_english_text, ("lumiwand.pot: ", "POTFILES")),
                                     (list_a_language_without_catalogue, ("it: ", "it.po"))]:
            with self.subTest(fault=fault.__name__), \
                    tempfile.TemporaryDirectory(prefix="lumiwand-po-") as work:
                root = Path(work)
                shutil.copytree(SOURCE_DIR / "po", root / "po")
                for relative in listed(SOURCE_DIR / "po" / "POTFILES"):
                    (root / relative).parent.mkdir(parents=True, exist_ok=True)
                    shutil.copy(SOURCE_DIR / relative, root / relative)
                self.assertEqual(catalogue_faults(root), [])
                fault(root)
                faults = catalogue_faults(root)
                self.assertTrue(any(line.startswith(start) and word in line for line in faults),
                                faults)


if __name__ == "__main__":
    unittest.main()
