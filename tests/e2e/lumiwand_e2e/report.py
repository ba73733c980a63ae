"""The error report's mail address, computed independently of the app."""

DEFAULT_MAILBOX = "reports@lumiwand.example"


_UNRESERVED = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~")


def percent_escape(text):
    return "".join(chr(byte) if byte in _UNRESERVED else "%%%02X" % byte
                   for byte in text.encode("utf-8"))


def report_address(status_text, mailbox=DEFAULT_MAILBOX):
    return ("mailto:" + mailbox + "?subject=Lumiwand%20Error%20Report&body="
            + percent_escape(status_text))
