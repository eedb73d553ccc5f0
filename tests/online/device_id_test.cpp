/*
 * Checks how the device id is built: the drive serial is hashed with CR and LF ignored, and
 * normalization removes spaces but keeps tabs and punctuation. The hash is encoded as thirteen
 * base-32 characters and formatted into 4-4-5 groups. The combined hash mixes the processor's
 * CPUID words and XORs the serial's share on top.
 */
#include "online/device_id.h"

#include <gtest/gtest.h>

#include <regex>

namespace tarsel {
namespace {

using platform::CpuidWords;

TEST(DeviceId, SerialHashMatchesItsCheckValueAndIgnoresLineEnds) {
  EXPECT_EQ(HashDriveSerial("abc"), 0x367BB1E105B27E6Eu);
  for (const char* withLineEnds : {"\nabc", "a\r\nbc", "abc\n", "\r\ra\nb\rc"})
    EXPECT_EQ(HashDriveSerial(withLineEnds), 0x367BB1E105B27E6Eu) << withLineEnds;
  EXPECT_EQ(HashDriveSerial(""), 0x74C9E66832C33F03u);
  // High bytes count as negative numbers, so they differ from their low twins.
  EXPECT_NE(HashDriveSerial("\xE1"), HashDriveSerial("\x61"));
}

TEST(DeviceId, BlanksAreRemovedAndEverythingElseKept) {
  EXPECT_EQ(NormalizeDriveSerial("  WD-AB 12 "), "WD-AB12");
  EXPECT_EQ(NormalizeDriveSerial("a\tb.c-d"), "a\tb.c-d");
  EXPECT_EQ(NormalizeDriveSerial("   "), "");
}

TEST(DeviceId, EncodingUsesThirteenBase32CharactersMostSignificantFirst) {
  struct Case {
    std::uint64_t value;
    const char* text;
  };
  // Thirteen 5-bit digits cover 65 bits, so the leading digit carries only the top 4 bits: ~0
  // starts with F, and 1 << 60 puts a 1 there. The alphabet is 0–9, A–K, M, N, P–X, so 21 maps to
  // M, after the 10 digits and 11 letters.
  for (const Case& c : {Case{0, "0000000000000"}, Case{~0ull, "FXXXXXXXXXXXX"}, Case{31, "000000000000X"},
                        Case{32, "0000000000010"}, Case{21, "000000000000M"}, Case{1ull << 60, "1000000000000"}})
    EXPECT_EQ(EncodeDeviceHash(c.value), c.text) << c.value;
  EXPECT_EQ(FormatDeviceId(EncodeDeviceHash(0)), "0000-0000-00000");
  EXPECT_EQ(FormatDeviceId(EncodeDeviceHash(~0ull)), "FXXX-XXXX-XXXXX");
}

TEST(DeviceId, WithoutASerialTheProcessorAloneDecidesAndTheCoreDoesNot) {
  const CpuidWords processor{0x000906EA, 0x03100800, 0x7FFAFBFF, 0xBFEBFBFF};
  CpuidWords otherCore = processor;
  otherCore.ebx = 0x07100800;  // another initial APIC id
  EXPECT_EQ(ComputeDeviceHash(processor, ""), ComputeDeviceHash(otherCore, ""));
  CpuidWords otherStepping = processor;
  otherStepping.eax = 0x000906EB;
  EXPECT_NE(ComputeDeviceHash(processor, ""), ComputeDeviceHash(otherStepping, ""));
  // The serial's share is XORed onto the processor's.
  EXPECT_EQ(ComputeDeviceHash(processor, "abc") ^ ComputeDeviceHash(processor, ""),
            HashDriveSerial("abc") ^ HashDriveSerial(""));
  // With all words zero nothing rotates: the hash is the serial's share.
  EXPECT_EQ(ComputeDeviceHash(CpuidWords{}, "abc"), 0x367BB1E105B27E6Eu);
}

TEST(DeviceId, TheIdOfThisMachineIsFixedAndFollowsThePrefix) {
  // The pattern mirrors the encoding: a first character of 0–F, then groups of 4, 4 and 5. Asking
  // twice shows the id stays the same on this machine.
  const std::string id = GetDeviceId("");
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F][0-9A-KMNP-X]{3}-[0-9A-KMNP-X]{4}-[0-9A-KMNP-X]{5}")))
      << id;
  EXPECT_EQ(GetDeviceId("PKVX-"), "PKVX-" + id);
  EXPECT_EQ(GetDeviceId(""), id);
}

}  // namespace
}  // namespace tarsel
