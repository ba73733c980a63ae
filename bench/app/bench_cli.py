"""The command line and the output every app bench part shares, so that scripts/bench can call
them alike and a new part cannot drift from the others."""

import argparse
import json


def app_parser(doc):
    """The arguments of a part that runs the app on its own: the program, its sound bank, the
    rest recording it replays, and where the JSON goes."""
    parser = argparse.ArgumentParser(description=doc,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", required=True, help="the lumiwand program")
    parser.add_argument("--sounds", required=True, help="the generated sound bank")
    parser.add_argument("--rest-motion", required=True, help="a replay file of a laptop at rest")
    parser.add_argument("--out", required=True, help="where the JSON results go")
    return parser


def comparison_parser(doc):
    """The arguments of a part that sets this build against its peer without the live view."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--binary", required=True, help="this build's lumiwand")
    parser.add_argument("--baseline", required=True, help="the same commit without the view")
    parser.add_argument("--rest-motion", required=True, help="a replay file of a laptop at rest")
    parser.add_argument("--out", help="also write the JSON here")
    return parser


def write_results(results, path, echo=False):
    """Writes the part's figures as JSON for the report; `echo` also prints them, for a part that
    is run by hand as often as by scripts/bench."""
    text = json.dumps(results, indent=1)
    if path:
        with open(path, "w") as out:
            out.write(text + "\n")
    if echo:
        print(text)
