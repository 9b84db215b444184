// The DOS key table every keyboard-reading machine maps its keys onto.
#include "machines/common/dos_keys.h"

#include <gtest/gtest.h>

namespace {

using common::HostKey;

TEST(DosKeys, OneRowPerKeyInTheEnumsOrder) {
  for (int i = 0; i < int(std::size(common::dos_keys)); ++i)
    EXPECT_EQ(int(common::dos_keys[i].key), i) << "row " << i;
  // The loop above visits only rows that exist, so a missing last row would pass it. This ties the
  // row count to the enum, taking f12 as its last key.
  EXPECT_EQ(int(HostKey::f12) + 1, int(std::size(common::dos_keys)));
}

TEST(DosKeys, CtrlChangesOnlyTheHorizontalArrows) {
  struct {
    HostKey key;
    int plain, ctrl;
  } cases[] = {
      {HostKey::enter, 13, 13},  {HostKey::escape, 27, 27},  {HostKey::f1, 315, 315},
      {HostKey::f10, 324, 324},  {HostKey::f12, 390, 390},   {HostKey::up, 328, 328},
      {HostKey::left, 331, 371}, {HostKey::right, 333, 372}, {HostKey::delete_key, 339, 339},
  };
  // With Ctrl, Left goes from 331 to 371 and Right from 333 to 372; the other keys listed keep
  // their code.
  for (const auto& c : cases) {
    EXPECT_EQ(common::dos_code(c.key, false), c.plain) << int(c.key);
    EXPECT_EQ(common::dos_code(c.key, true), c.ctrl) << int(c.key);
  }
}

}  // namespace
