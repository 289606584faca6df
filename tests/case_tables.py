"""The two case tables that the tests hold names to: NTFS's, as a volume holds
it ($UpCase: 65 536 little-endian units), and Wine's, which is Unicode's
(Python's data stands in for it)."""


def units_of(table):
    """A $UpCase file's bytes as its 65 536 units."""
    if len(table) != 0x20000:
        raise ValueError(f"an upper-case table holds {len(table)} bytes, not {0x20000}")
    return [int.from_bytes(table[i:i + 2], "little") for i in range(0, len(table), 2)]


def simple_upper(unit):
    """Unicode's upper case of a unit where lower-casing undoes it, as Wine's
    table has it (so dotless i, long s and final sigma stay themselves). A
    letter whose full upper case is two (Greek with ypogegrammeni) has its
    one-letter title case as its simple upper case."""
    for upper in (chr(unit).upper(), chr(unit).title()):
        if len(upper) == 1 and upper.lower() == chr(unit):
            return ord(upper)
    return unit


WINE_UPPER = [simple_upper(unit) for unit in range(0x10000)]
