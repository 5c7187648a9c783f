"""The front end's PIC jobs through the ardpicprog name (quillpic's link in the build tree),
against our PIC programmer firmware on the simulated Uno with a PIC16F628A model."""

import os
import unittest

import qftest
from benchfront import PIC16F628A, BenchFrontCase
from pic_hex import hex_bytes, hex_words, program_words, write_pic_hex

FIRMWARE = qftest.required_env("PIC16F_ELF")
QUILLPIC_DIR = qftest.required_env("QUILLPIC_DIR")


def image():
    words = program_words(300)
    words.update({0x2000: 0x0001, 0x2001: 0x0002, 0x2002: 0x0003, 0x2003: 0x0004, 0x2007: 0x3F62})
    words.update({0x2100 + n: (n * 37 + 5) & 0xFF for n in range(40)})
    return words


class PicBenchCase(BenchFrontCase):
    tool_dirs = (QUILLPIC_DIR,)  # the real ardpicprog: quillpic's link, first on PATH

    def write(self, front):
        """F6's Flash Hex; the screen at the end of the write."""
        front.press("F6", "Flashing PIC-File")
        return front.press("M-f", "Burning configuration memory: 5 words.", timeout=60)

    def program_after_the_end(self, front, uno):
        """Out of the dialog and the front end, the bench stopped with nothing refused; the
        words of the chip's program memory."""
        self.leave(front, "Flashing PIC-File")
        self.finish(front, uno)
        self.assertEqual(uno.dumped("refusals.txt"), b"")
        program = uno.dumped("program.bin")
        return [program[i] | program[i + 1] << 8 for i in range(0, len(program), 2)]


class PicJobsOnTheBench(PicBenchCase):

    def test_f6_writes_then_reads_the_simulated_chip(self):
        self.assertTrue(os.path.exists(os.path.join(QUILLPIC_DIR, "ardpicprog")))
        hexfile = os.path.join(self.tmp, "blink.hex")
        write_pic_hex(hexfile, image())
        with self.bench(FIRMWARE, "pic16f628a") as uno:
            front = self.start_front(uno, pic_device=PIC16F628A, pic_file=hexfile)
            screen = self.write(front)
            self.assertIn("Device pic16f628a, program memory: 2048 words", screen)
            self.assertIn("Burning program memory: 300 words.", screen)
            front.wait_for("Flashing PIC-File")

            os.remove(hexfile)  # read into the same name, no overwrite question
            front.press("M-r", "Saved to", timeout=60)
            words = self.program_after_the_end(front, uno)
        with open(hexfile) as f:
            read = hex_words(f.read())
        expected = {a: 0x3FFF for a in range(2048)}
        expected.update({0x2100 + n: 0xFF for n in range(128)})
        expected.update({0x2004: 0x3FFF, 0x2005: 0x3FFF})
        expected.update(image())
        self.assertEqual(read, expected)
        self.assertEqual(words, [expected[a] for a in range(2048)])


class FirstRunOnTheBench(PicBenchCase):
    """A Uno that holds only its boot loader: the Firmwares menu's PIC entry installs our
    firmware through the real avrdude, then F6 writes a chip through it. JP3 is off for the
    install, so quillpic's open restarts the Uno and meets the boot loader first."""

    def test_install_the_pic_firmware_then_write_a_chip(self):
        hexfile = os.path.join(self.tmp, "blink.hex")
        write_pic_hex(hexfile, image())
        with self.bench(None, "pic16f628a", extra_args=["--boot-loader"]) as uno:
            front = self.start_front(uno, pic_device=PIC16F628A, pic_file=hexfile)
            self.assertIn("Pic16F Flasher", front.open_firmwares_menu())
            front.press("p", "Remove Jumper JP3 to")
            # The installer's header line has scrolled away by now; the Uno's flash shows
            # which image went in.
            screen = front.press("Enter", "avrdude done.", timeout=90)
            self.assertIn("bytes of flash written", screen)

            self.write(front)
            words = self.program_after_the_end(front, uno)
            uno_flash = hex_bytes(uno.dumped("uno-flash.hex").decode())
        with open(os.path.join(os.path.dirname(FIRMWARE), "pic16f.hex")) as f:
            built = hex_bytes(f.read())
        self.assertEqual({a: uno_flash.get(a) for a in built}, built)
        self.assertEqual(words[:300], [image()[a] for a in range(300)])


if __name__ == "__main__":
    unittest.main()
