"""Writes Intel HEX files for tests, independent of the product's own HEX code."""


def records(data, start=0, per_record=16):
    """The record lines of data placed at start: data records, then the end record."""
    lines = []
    for at in range(0, len(data), per_record):
        chunk = data[at:at + per_record]
        address = start + at
        body = bytes([len(chunk), (address >> 8) & 0xFF, address & 0xFF, 0]) + chunk
        lines.append(":" + body.hex().upper() + "%02X" % (-sum(body) & 0xFF))
    lines.append(":00000001FF")
    return lines


def write_hex(path, data, start=0, per_record=16):
    with open(path, "w") as f:
        for line in records(data, start, per_record):
            f.write(line + "\n")
