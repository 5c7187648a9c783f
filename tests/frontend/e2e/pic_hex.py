"""PIC images as HEX text and back, for the bench tests: 14-bit words little-endian at twice
their word address, 16-bit addressing only (all a PIC16F needs)."""


def pic_hex(words):
    """HEX text of {word address: word}, one record a word."""
    lines = []
    for address in sorted(words):
        body = bytes([2, (address * 2 >> 8) & 0xFF, address * 2 & 0xFF, 0,
                      words[address] & 0xFF, words[address] >> 8])
        lines.append(":" + body.hex().upper() + "%02X" % (-sum(body) & 0xFF))
    return "\n".join(lines + [":00000001FF"]) + "\n"


def write_pic_hex(path, words):
    with open(path, "w") as f:
        f.write(pic_hex(words))


def hex_bytes(text):
    """{byte address: byte} of a HEX text's data records."""
    data = {}
    for line in text.split():
        raw = bytes.fromhex(line[1:])
        if raw[3] == 0:
            at = raw[1] << 8 | raw[2]
            for i, byte in enumerate(raw[4:4 + raw[0]]):
                data[at + i] = byte
    return data


def hex_words(text):
    """{word address: word} of a HEX text."""
    data = hex_bytes(text)
    return {a // 2: data[a] | data.get(a + 1, 0) << 8 for a in data if a % 2 == 0}


def program_words(count):
    """count words of program memory from address 0, each different from its neighbours."""
    return {a: (a * 0x2F1 + 0x1A5) & 0x3FFF for a in range(count)}
