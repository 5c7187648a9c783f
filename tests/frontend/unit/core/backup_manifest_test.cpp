// The backup manifest, the folder name rule, the chip memory images and the protection checks.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "frontend/core/backup_layout.h"
#include "frontend/core/backup_manifest.h"
#include "frontend/core/memory_image.h"

namespace qf {
namespace {

// Sixty-four lower-case hex digits, the form the reader accepts for a SHA-256. The damaged cases
// below shorten it to 63 or use upper case, and both are refused.
const std::string kSum(64, 'a');

BackupManifest Sample() {
  BackupManifest m;
  m.Family = BackupFamily::Avr;
  m.Part = "m328p";
  m.Signature = "1e950f";
  m.Date = "2027-01-02T08:36:00Z";
  m.Tools = {"avrdude 7.1"};
  m.Firmware = "AVR Flasher (STK500v2), firmware version 2.10";
  m.ReadProtected = true;
  m.Files = {{"flash", "flash.bin", kSum}, {"lock", "lock.bin", std::string(64, '0')}};
  return m;
}

TEST(BackupManifest, WrittenThenReadGivesItBack) {
  const std::string text = WriteManifest(Sample());
  EXPECT_EQ(text.substr(0, text.find('\n')), "quillforge-backup 1");
  EXPECT_NE(text.find("\nprotected yes\nfile flash flash.bin " + kSum + "\n"), std::string::npos);
  const ManifestReading reading = ReadManifest(text);
  ASSERT_TRUE(reading.Manifest) << reading.Error;
  EXPECT_EQ(*reading.Manifest, Sample());
  // Sample() already covers Avr; the other two families take the same round trip.
  for (BackupFamily family : {BackupFamily::Pic, BackupFamily::Mcs}) {
    BackupManifest m = Sample();
    m.Family = family;
    EXPECT_EQ(ReadManifest(WriteManifest(m)).Manifest->Family, family);
  }
}

TEST(BackupManifest, ADamagedManifestNamesItsFirstBadLine) {
  const std::string good = WriteManifest(Sample());
  // Puts one fault into a good manifest by changing the first occurrence of a text. If the text
  // isn't there, find gives npos and std::string::replace throws std::out_of_range, so a case
  // can't go on with an undamaged manifest.
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string Text;
    std::string Error;
  } cases[] = {
      {replaced("quillforge-backup 1", "quillforge-backup 2"),
       "manifest line 1: not a quillforge backup manifest"},
      {replaced("signature 1e950f", "signatur 1e950f"),
       "manifest line 4: unknown line \"signatur\""},
      {replaced("part m328p", "part m328p\npart t85"), "manifest line 4: a second \"part\""},
      {replaced("family avr", "family z80"), "manifest line 2: unknown family"},
      {replaced("part m328p", "part m328p x"), "manifest line 3: the part is not one word"},
      {replaced("flash.bin " + kSum, "flash.bin " + kSum.substr(1)),
       "manifest line 9: the SHA-256 is not 64"},
      {replaced("flash.bin " + kSum, "flash.bin " + std::string(64, 'A')),
       "manifest line 9: the SHA-256 is not 64"},
      {replaced("flash flash.bin", "flash ../flash.bin"),
       "manifest line 9: \"../flash.bin\" is not a plain file name"},
      {replaced("flash flash.bin", "flash /etc/passwd"), "is not a plain file name"},
      {replaced("lock lock.bin", "flash lock.bin"), "manifest line 10: memory \"flash\" twice"},
      {replaced("protected yes", "protected maybe"),
       "manifest line 8: \"protected\" takes yes or no"},
      {replaced("end\n", ""), "manifest line 11: no \"end\" line"},
      {replaced("end\n", "end"), "manifest line 11: the line is not ended"},
      {good + "file eeprom eeprom.bin " + kSum + "\n", "manifest line 12: text after \"end\""},
      {replaced("date 2027", "date \x1b[2J2027"), "manifest line 5: a control character"},
      {replaced("signature 1e950f\n", ""), "\"family\", \"part\" and \"signature\" are needed"},
      {"", "manifest line 1: no \"end\" line"},
  };
  for (const auto& c : cases) {
    const ManifestReading reading = ReadManifest(c.Text);
    EXPECT_FALSE(reading.Manifest) << c.Text;
    // A substring is enough, so a row may leave out the line number or the rest of the message.
    EXPECT_NE(reading.Error.find(c.Error), std::string::npos) << reading.Error << "\n" << c.Text;
  }
}

TEST(BackupFolder, IsNamedAfterThePartAndTheDateBesideTheLastFile) {
  const auto none = [](const std::string&) { return false; };
  EXPECT_EQ(DefaultBackupFolder("/home/u/blink.hex", "m328p", "2027-01-02", none),
            "/home/u/m328p-2027-01-02");
  EXPECT_EQ(DefaultBackupFolder("blink.hex", "m328p", "2027-01-02", none), "m328p-2027-01-02");
  EXPECT_EQ(DefaultBackupFolder("", "pic16f628a", "2027-01-02", none), "pic16f628a-2027-01-02");
  EXPECT_EQ(DefaultBackupFolder("/blink.hex", "t85", "2027-01-02", none), "/t85-2027-01-02");
  // Only a safe part of the part name goes into the folder name.
  EXPECT_EQ(DefaultBackupFolder("/x/a.hex", "../m 8:", "2027-01-02", none), "/x/m8-2027-01-02");
  EXPECT_EQ(DefaultBackupFolder("/x/a.hex", "", "2027-01-02", none), "/x/chip-2027-01-02");

  // The plain name and the one ending in -2 are both taken, so the search goes on to -3.
  const std::set<std::string> used = {"/x/t85-2027-01-02", "/x/t85-2027-01-02-2"};
  EXPECT_EQ(DefaultBackupFolder("/x/a.hex", "t85", "2027-01-02",
                                [&used](const std::string& n) { return used.count(n) > 0; }),
            "/x/t85-2027-01-02-3");

  EXPECT_TRUE(IsUsableBackupFolder("/home/u/my copy"));
  EXPECT_FALSE(IsUsableBackupFolder("/home/u/a:b"));  // avrdude's -U splits at ":"
  EXPECT_FALSE(IsUsableBackupFolder(""));
}

// The bytes of a record, checksum included, add up to 0 modulo 256: 02+00+00+00+12+AB is BF, so 41
// ends the first one. The address record sets the upper 16 bits to 0001, which moves the next
// record's address 0 to 0x10000.
TEST(MemoryImage, IntelHexRecordsGiveTheirBytes) {
  std::string error;
  // A data record, an extended linear address record, a data record above 64 KiB.
  const auto image =
      ParseIntelHex(":0200000012AB41\r\n:020000040001F9\n:01000000FF00\n:00000001FF\n", error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->at(0), 0x12);
  EXPECT_EQ(image->at(1), 0xAB);
  EXPECT_EQ(image->at(0x10000), 0xFF);
  EXPECT_EQ(WordAt(*image, 0), 0xAB12);
  // The end is one past the highest address, not the number of bytes: this image holds only three.
  EXPECT_EQ(ImageEnd(*image), 0x10001u);

  // The third text claims three data bytes but carries two. Its checksum doesn't add up either,
  // yet the length is what gets reported.
  const struct {
    const char* Text;
    const char* Error;
  } bad[] = {
      {":0200000012AB42\n:00000001FF\n", "line 1: bad checksum"},
      {":0200000012AB41\n", "no end-of-file record"},
      {":0300000012AB41\n:00000001FF\n", "line 1: the record's length is wrong"},
      {"0200000012AB41\n", "line 1: not a HEX record"},
      {":02000000G2AB41\n", "line 1: not a HEX record"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(ParseIntelHex(c.Text, error)) << c.Text;
    EXPECT_EQ(error, c.Error);
  }
}

TEST(MemoryImage, HexTextOfTheUsedPartReadsBackTheSame) {
  // 0xFF counts as unused, so the used end is 0 although the image holds 40 addresses. An explicit
  // end of 1 still writes the 0xFF at address 0.
  MemoryImage image = RawImage(std::string(40, '\xFF'));
  EXPECT_EQ(UsedEnd(image), 0u);
  EXPECT_EQ(IntelHexText(image, 1), ":01000000FF00\n:00000001FF\n");
  image[3] = 0x12;
  image[0x10005] = 0x34;
  image[0x10006] = 0xFF;
  // The 0x34 at 0x10005 is the last used byte; the 0xFF after it doesn't count. Writing stops at
  // this end, so the image read back ends there too.
  EXPECT_EQ(UsedEnd(image), 0x10006u);
  std::string error;
  const auto back = ParseIntelHex(IntelHexText(image, UsedEnd(image)), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(FirstDifference(image, *back, 0, 0x20000), std::nullopt);
  EXPECT_EQ(ImageEnd(*back), 0x10006u);

  // Neighbouring addresses share a record and gaps get none: 0 and 1 go together, 5 stands alone.
  // 0xFFFF and 0x10000 are neighbours too, but a record's own address has 16 bits, so an address
  // record must come between them.
  MemoryImage sparse{{0, 1}, {1, 2}, {5, 3}, {0xFFFF, 4}, {0x10000, 5}};
  EXPECT_EQ(SparseIntelHexText(sparse),
            ":020000000102FB\n:0100050003F7\n:01FFFF0004FD\n:020000040001F9\n:0100000005FA\n"
            ":00000001FF\n");
  const auto parsed = ParseIntelHex(SparseIntelHexText(sparse), error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(*parsed, sparse);
}

TEST(MemoryImage, FirstDifferenceCountsMissingBytesAsErased) {
  const MemoryImage a = RawImage(std::string("\x01\x02\x03", 3));
  EXPECT_EQ(FirstDifference(a, RawImage(std::string("\x01\x02\x03\xFF\xFF", 5)), 0, 5),
            std::nullopt);
  EXPECT_EQ(FirstDifference(a, RawImage(std::string("\x01\x02\x03\x00", 4)), 0, 4), 3u);
  EXPECT_EQ(FirstDifference(a, RawImage(std::string("\x01\x09\x07", 3)), 0, 3), 1u);
  // The start is included and the end isn't: from 2 the difference at 1 is passed over, and up to
  // 1 only the equal bytes at 0 are compared.
  EXPECT_EQ(FirstDifference(a, RawImage(std::string("\x01\x09\x07", 3)), 2, 3), 2u);
  EXPECT_EQ(FirstDifference(a, RawImage(std::string("\x01\x09\x07", 3)), 0, 1), std::nullopt);
  EXPECT_EQ(FirstDifference(a, MemoryImage{}, 0, 3), 0u);
}

TEST(ReadProtection, AvrLockModesAndPicCodeProtection) {
  // A cleared lock bit is an active one, and the two lowest make the difference here: 11 is open,
  // 10 stops writing, 00 stops reading as well. The two highest bits don't matter, so 0xFF and
  // 0x3F agree.
  EXPECT_FALSE(AvrReadProtected(0xFF));
  EXPECT_FALSE(AvrReadProtected(0x3F));
  EXPECT_FALSE(AvrReadProtected(0xFE));  // mode 2: no programming, reads still good
  EXPECT_TRUE(AvrWriteProtected(0xFE));
  EXPECT_TRUE(AvrReadProtected(0xFC));  // mode 3
  EXPECT_TRUE(AvrReadProtected(0x3C));

  // A cleared bit protects, and its place depends on the part. On pic16f628a bit 13 guards the
  // program and bit 8 the data; bit 7 guards the program on pic12f629 but the data on pic16f690,
  // where bit 6 is the program's.
  const struct {
    const char* Part;
    std::uint16_t Config;
    bool Program;
    bool Data;
  } cases[] = {
      {"pic16f628a", 0x3F62, false, false}, {"pic16f628a", 0x1F62, true, false},
      {"pic16f628a", 0x3E62, false, true},  {"pic16f84", 0x3FFF, false, false},
      {"pic16f84", 0x000F, true, false},    {"pic12f629", 0x31FF, false, false},
      {"pic12f629", 0x317F, true, false},   {"pic16f690", 0x3FFF, false, false},
      {"pic16f690", 0x3FBF, true, false},   {"pic16f690", 0x3F7F, false, true},
      {"pic16f877", 0x3FCF, true, false},
  };
  for (const auto& c : cases) {
    const auto p = PicProtectionOf(c.Part, c.Config);
    ASSERT_TRUE(p) << c.Part;
    EXPECT_EQ(p->Program, c.Program) << c.Part << " " << std::hex << c.Config;
    EXPECT_EQ(p->Data, c.Data) << c.Part << " " << std::hex << c.Config;
  }
  // A name that is no particular chip gives no result, which keeps "unknown" apart from "not
  // protected".
  EXPECT_FALSE(PicProtectionOf("auto-detect", 0x3FFF));
  EXPECT_TRUE(PicHasCalibration("pic12f675"));
  EXPECT_FALSE(PicHasCalibration("pic16f628a"));
}

}  // namespace
}  // namespace qf
