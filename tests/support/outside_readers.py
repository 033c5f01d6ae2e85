"""Outside readers and writers of dBase III tables for the interoperability
tests: Debian's python3-dbfread and python3-dbf, run as programs.

  outside_readers.py check
  outside_readers.py read dbfread|dbf TABLE.dbf
  outside_readers.py make DESCRIPTION.json

Texts cross the JSON boundary as their code page 437 bytes, one character
(U+0000 to U+00FF) per byte, so that the C++ side sees exact bytes. Dates are
"YYYYMMDD" or null, logicals true/false/null, numbers numbers.
"""
import datetime
import json
import sys
import warnings

CODEPAGE = "cp437"


def to_bytes_text(value):
    return value.encode(CODEPAGE).decode("latin-1")


def from_bytes_text(value):
    return value.encode("latin-1").decode(CODEPAGE)


def plain(value):
    if isinstance(value, str):
        return to_bytes_text(value)
    if isinstance(value, bytes):
        return value.decode("latin-1")
    if isinstance(value, (datetime.date, datetime.datetime)):
        return value.strftime("%Y%m%d")
    if value is None or isinstance(value, (bool, int, float)):
        return value
    return str(value)


def read_dbfread(path):
    import dbfread

    table = dbfread.DBF(path, encoding=CODEPAGE, load=True, char_decode_errors="strict")
    fields = [f.name for f in table.fields]
    live = [[plain(r[name]) for name in fields] for r in table.records]
    deleted = [[plain(r[name]) for name in fields] for r in table.deleted]
    return fields, live, deleted


def read_dbf(path):
    import dbf

    table = dbf.Table(path, codepage=CODEPAGE)
    table.open(mode=dbf.READ_ONLY)
    try:
        fields = list(table.field_names)
        live, deleted = [], []
        for record in table:
            values = []
            for name in fields:
                value = record[name]
                if isinstance(value, str):
                    value = value.rstrip(" ")
                values.append(plain(value))
            (deleted if dbf.is_deleted(record) else live).append(values)
    finally:
        table.close()
    return [f.upper() for f in fields], live, deleted


def make(request):
    import dbf

    table = dbf.Table(request["path"], request["fields"], dbf_type="db3", codepage=CODEPAGE)
    table.open(mode=dbf.READ_WRITE)
    kinds = [table.field_info(name)[0] for name in table.field_names]
    for row in request["records"]:
        values = []
        for kind, value in zip(kinds, row):
            if isinstance(value, str) and kind in (ord("D"), "D"):
                value = datetime.date(int(value[:4]), int(value[4:6]), int(value[6:8]))
            elif isinstance(value, str):
                value = from_bytes_text(value)
            values.append(value)
        table.append(tuple(values))
    for index in request.get("deleted", []):
        dbf.delete(table[index])
    table.close()


def main(argv):
    result = {"ok": True}
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        try:
            if argv[1] == "check":
                import dbf  # noqa: F401
                import dbfread  # noqa: F401
            elif argv[1] == "read":
                reader = read_dbfread if argv[2] == "dbfread" else read_dbf
                fields, live, deleted = reader(argv[3])
                result.update(fields=fields, live=live, deleted=deleted)
            elif argv[1] == "make":
                with open(argv[2], encoding="utf-8") as f:
                    make(json.load(f))
        except Exception as error:  # reported to the test, which fails on it
            result = {"ok": False, "error": "%s: %s" % (type(error).__name__, error)}
        result["warnings"] = [str(w.message) for w in caught]
    json.dump(result, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
