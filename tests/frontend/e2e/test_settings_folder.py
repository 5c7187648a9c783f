"""Saving the settings where the settings folder cannot be written."""

import os
import unittest

import qftest


class ReadOnlyFolderTest(qftest.FrontTestCase):

    def test_choices_are_saved_into_the_writable_file_of_a_read_only_folder(self):
        user = qftest.unprivileged_user()
        directory = os.path.dirname(self.config_file)
        self.write_settings(qftest.make_record())
        if user:
            for path in (self.home, os.path.join(self.home, ".config"), directory,
                         self.config_file):
                os.chown(path, user.pw_uid, user.pw_gid)
        os.chmod(self.config_file, 0o644)
        os.chmod(directory, 0o555)
        self.addCleanup(lambda: os.path.isdir(directory) and os.chmod(directory, 0o755))
        front = self.start(user=user)
        front.key("M-o")
        front.wait_for("Port Setting")
        front.key("p")
        front.wait_for("If the Arduino-Uno")
        front.choose_radio("ttyUSB1")
        front.key("Space")
        front.key("Enter")
        front.wait_for("Arduino Uno Port is set to: /dev/ttyUSB1")
        status, screen = front.quit()
        self.assertEqual(status, 0, screen)
        self.assertEqual(self.settings(), qftest.make_record(port=1))
        self.assertEqual(os.listdir(directory), ["quillforge.conf"])


if __name__ == "__main__":
    unittest.main()
