"""The front end's PIC jobs through the ardpicprog name (quillpic's link in the build tree),
against our PIC programmer firmware on the simulated Uno with a PIC16F628A model.

The bench's pseudo-terminal is lent the name /dev/ttyS0 (the front end's port 6) inside the
front end's own mount namespace, as the other bench tests do.
"""

import os
import unittest

import bench
import qftest

SIMUNO = qftest.required_env("SIMUNO_BIN")
FIRMWARE = qftest.required_env("PIC16F_ELF")
QUILLPIC_DIR = qftest.required_env("QUILLPIC_DIR")
PORT_INDEX = 6
PORT_NAME = "/dev/ttyS0"
PIC16F628A = 11  # index in the front end's PIC list


def pic_hex(words):
    """HEX text of {word address: word}, words little-endian at twice their address."""
    lines = []
    for address in sorted(words):
        body = bytes([2, (address * 2 >> 8) & 0xFF, address * 2 & 0xFF, 0,
                      words[address] & 0xFF, words[address] >> 8])
        lines.append(":" + body.hex().upper() + "%02X" % (-sum(body) & 0xFF))
    return "\n".join(lines + [":00000001FF"]) + "\n"


def hex_bytes(text):
    """{byte address: byte} of a HEX text with 16-bit addressing only (all these need)."""
    data = {}
    for line in text.split():
        raw = bytes.fromhex(line[1:])
        if raw[3] == 0:
            at = raw[1] << 8 | raw[2]
            for i, byte in enumerate(raw[4:4 + raw[0]]):
                data[at + i] = byte
    return data


def hex_words(text):
    data = hex_bytes(text)
    return {a // 2: data[a] | data.get(a + 1, 0) << 8 for a in data if a % 2 == 0}


def image():
    words = {a: (a * 0x2F1 + 0x1A5) & 0x3FFF for a in range(0, 300)}
    words.update({0x2000: 0x0001, 0x2001: 0x0002, 0x2002: 0x0003, 0x2003: 0x0004, 0x2007: 0x3F62})
    words.update({0x2100 + n: (n * 37 + 5) & 0xFF for n in range(40)})
    return words


class PicJobsOnTheBench(qftest.FrontTestCase):
    fake_names = ()  # the real ardpicprog: quillpic's link, first on PATH

    def test_f6_writes_then_reads_the_simulated_chip(self):
        self.assertTrue(os.path.exists(os.path.join(QUILLPIC_DIR, "ardpicprog")))
        hexfile = os.path.join(self.tmp, "blink.hex")
        with open(hexfile, "w") as f:
            f.write(pic_hex(image()))
        self.write_settings(qftest.make_record(pic_device=PIC16F628A, port=PORT_INDEX,
                                               pic_file=hexfile))
        with bench.Bench(SIMUNO, FIRMWARE, "pic16f628a") as pic_bench:
            front = self.start(extra_path=(QUILLPIC_DIR,), lend_port=(pic_bench.port, PORT_NAME))
            front.key("F6")
            front.wait_for("Flashing PIC-File")
            front.key("M-f")
            screen = front.wait_for("Burning configuration memory: 5 words.", timeout=60)
            self.assertIn("Device pic16f628a, program memory: 2048 words", screen)
            self.assertIn("Burning program memory: 300 words.", screen)
            front.wait_for("Flashing PIC-File")

            os.remove(hexfile)  # read into the same name, no overwrite question
            front.key("M-r")
            front.wait_for("Saved to", timeout=60)
            front.wait_for("Flashing PIC-File")
            front.key("M-e")
            front.wait_gone("Flashing PIC-File")
            self.assertEqual(front.quit()[0], 0)
            self.assertEqual(pic_bench.stop(), 0)
            self.assertEqual(pic_bench.dumped("refusals.txt"), b"")
            program = pic_bench.dumped("program.bin")
        with open(hexfile) as f:
            read = hex_words(f.read())
        expected = {a: 0x3FFF for a in range(2048)}
        expected.update({0x2100 + n: 0xFF for n in range(128)})
        expected.update({0x2004: 0x3FFF, 0x2005: 0x3FFF})
        expected.update(image())
        self.assertEqual(read, expected)
        words = [program[i] | program[i + 1] << 8 for i in range(0, len(program), 2)]
        self.assertEqual(words, [expected[a] for a in range(2048)])


class FirstRunOnTheBench(qftest.FrontTestCase):
    """A Uno that holds only its boot loader: the Firmwares menu's PIC entry installs our
    firmware through the real avrdude, then F6 writes a chip through it. JP3 is off for the
    install, so quillpic's open restarts the Uno and meets the boot loader first."""

    fake_names = ()

    def test_install_the_pic_firmware_then_write_a_chip(self):
        hexfile = os.path.join(self.tmp, "blink.hex")
        with open(hexfile, "w") as f:
            f.write(pic_hex(image()))
        self.write_settings(qftest.make_record(pic_device=PIC16F628A, port=PORT_INDEX,
                                               pic_file=hexfile))
        with bench.Bench(SIMUNO, None, "pic16f628a", extra_args=["--boot-loader"]) as pic_bench:
            front = self.start(extra_path=(QUILLPIC_DIR,), lend_port=(pic_bench.port, PORT_NAME))
            self.assertIn("Pic16F Flasher", front.open_firmwares_menu())
            front.key("p")
            front.wait_for("Remove Jumper JP3 to")
            front.key("Enter")
            # The installer's header line has scrolled away by now; the Uno's flash shows
            # which image went in.
            screen = front.wait_for("avrdude done.", timeout=90)
            self.assertIn("bytes of flash written", screen)

            front.key("F6")
            front.wait_for("Flashing PIC-File")
            front.key("M-f")
            front.wait_for("Burning configuration memory: 5 words.", timeout=60)
            front.wait_for("Flashing PIC-File")
            front.key("M-e")
            front.wait_gone("Flashing PIC-File")
            self.assertEqual(front.quit()[0], 0)
            self.assertEqual(pic_bench.stop(), 0)
            self.assertEqual(pic_bench.dumped("refusals.txt"), b"")
            program = pic_bench.dumped("program.bin")
            uno_flash = hex_bytes(pic_bench.dumped("uno-flash.hex").decode())
        with open(os.path.join(os.path.dirname(FIRMWARE), "pic16f.hex")) as f:
            built = hex_bytes(f.read())
        self.assertEqual({a: uno_flash.get(a) for a in built}, built)
        words = [program[i] | program[i + 1] << 8 for i in range(0, len(program), 2)]
        self.assertEqual(words[:300], [image()[a] for a in range(300)])


if __name__ == "__main__":
    unittest.main()
