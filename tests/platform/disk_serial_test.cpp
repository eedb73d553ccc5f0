/*
 * Checks ReadSystemDriveSerial against a fake sysfs tree kept in a scratch folder. FakeSysfs lays
 * out device folders under devices/, each with a dev file holding its major:minor numbers, and
 * links them from dev/block/M:m and class/block/<name>. Partitions sit inside their disk's folder,
 * and device-mapper holders point at their members through slaves/ links. SerialOf hands the fake
 * root, a mount table path and the root device number to the function under test.
 */
#include "platform/disk_serial.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include "test_support/test_environment.h"

namespace tarsel::platform {
namespace {
namespace fs = std::filesystem;

// A fake sysfs: block devices under devices/, reached through dev/block/M:m
// links and class/block/<name> links as in the real one.
class FakeSysfs {
 public:
  // Each FakeSysfs has its own scratch folder, so every block of a test starts from an empty tree.
  FakeSysfs() : folder_("sysfs") {}
  const fs::path& root() const { return folder_.path(); }

  // Adds the device folder `path` (below devices/) with its numbers.
  fs::path AddDevice(const std::string& path, const std::string& numbers) {
    const fs::path device = root() / "devices" / path;
    fs::create_directories(device);
    test::WriteFile(device / "dev", numbers + "\n");
    fs::create_directories(root() / "dev" / "block");
    // The links are relative, so they resolve inside the fake root: for pci0/host0/block/sda with
    // 8:0, dev/block/8:0 points to ../../devices/pci0/host0/block/sda.
    fs::create_directory_symlink(fs::relative(device, root() / "dev" / "block"), root() / "dev" / "block" / numbers);
    fs::create_directories(root() / "class" / "block");
    // Named by the last path part, so a partition added at .../sda/sda2 is reachable as
    // class/block/sda2.
    fs::create_directory_symlink(fs::relative(device, root() / "class" / "block"),
                                 root() / "class" / "block" / device.filename());
    return device;
  }
  fs::path AddPartition(const std::string& path, const std::string& numbers) {
    const fs::path partition = AddDevice(path, numbers);
    // Each partition in these tests sits inside its disk's folder, so the disk is its parent
    // folder.
    test::WriteFile(partition / "partition", "2\n");
    return partition;
  }
  void AddMember(const fs::path& holder, const fs::path& member) {
    fs::create_directories(holder / "slaves");
    fs::create_directory_symlink(fs::relative(member, holder / "slaves"), holder / "slaves" / member.filename());
  }
  // Creates missing parents, since AddDevice makes no device/ sub-folder.
  static void Write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    test::WriteFile(file, bytes);
  }

 private:
  test::ScratchFolder folder_;
};

// The default mount table path does not exist, so only the device number can lead to a disk.
std::string SerialOf(const FakeSysfs& sysfs, dev_t root, const fs::path& mountInfo = "/nonexistent") {
  return ReadSystemDriveSerial({sysfs.root(), mountInfo, root});
}

TEST(DiskSerial, FollowsTheRootDeviceToItsDiskAndReadsItsSerial) {
  // SCSI page 0x80: four header bytes, the length in bytes 2 and 3.
  const std::string page = std::string("\x00\x80\x00\x14", 4) + "  WD-WCC4E1234567   " + "garbage";
  {
    FakeSysfs sysfs;
    const fs::path disk = sysfs.AddDevice("pci0/host0/block/sda", "8:0");
    sysfs.AddPartition("pci0/host0/block/sda/sda2", "8:2");
    FakeSysfs::Write(disk / "device" / "vpd_pg80", page);
    FakeSysfs::Write(disk / "device" / "serial", "not this one\n");
    // The page's length field is 0x14, twenty bytes, so exactly the padded serial is kept and the
    // trailing garbage is cut off; the spaces inside those bytes stay, and the page wins over
    // device/serial.
    EXPECT_EQ(SerialOf(sysfs, makedev(8, 2)), "  WD-WCC4E1234567   ") << "partition to disk, page 0x80";
    EXPECT_EQ(SerialOf(sysfs, makedev(8, 0)), "  WD-WCC4E1234567   ") << "the disk itself";
    // 8:5 has no dev/block link.
    EXPECT_EQ(SerialOf(sysfs, makedev(8, 5)), "") << "no such device";
  }
  {
    FakeSysfs sysfs;
    const fs::path disk = sysfs.AddDevice("pci0/nvme/nvme0/nvme0n1", "259:0");
    sysfs.AddPartition("pci0/nvme/nvme0/nvme0n1/nvme0n1p1", "259:1");
    FakeSysfs::Write(disk / "device" / "serial", "S4EWNX0R123456      \n");
    // Only the newline goes; the trailing spaces stay.
    EXPECT_EQ(SerialOf(sysfs, makedev(259, 1)), "S4EWNX0R123456      ") << "NVMe controller serial";
  }
  {
    // Device-mapper over two members: the first by name counts.
    FakeSysfs sysfs;
    const fs::path vda = sysfs.AddDevice("pci0/virtio1/block/vda", "254:0");
    const fs::path vdb = sysfs.AddDevice("pci0/virtio2/block/vdb", "254:16");
    const fs::path vda3 = sysfs.AddPartition("pci0/virtio1/block/vda/vda3", "254:3");
    const fs::path mapper = sysfs.AddDevice("virtual/block/dm-0", "253:0");
    sysfs.AddMember(mapper, vdb);
    // vdb is added first, yet vda3 sorts first by name; it is a partition, so its disk vda gives
    // the serial.
    sysfs.AddMember(mapper, vda3);
    FakeSysfs::Write(vda / "serial", "VIRTIO-A");
    FakeSysfs::Write(vdb / "serial", "VIRTIO-B");
    EXPECT_EQ(SerialOf(sysfs, makedev(253, 0)), "VIRTIO-A") << "device-mapper member";
  }
  {
    FakeSysfs sysfs;
    const fs::path disk = sysfs.AddDevice("pci0/host0/block/sdb", "8:16");
    EXPECT_EQ(SerialOf(sysfs, makedev(8, 16)), "") << "no serial at all";
    // A page whose four bytes are all spaces and a serial of just a newline both count as blank.
    FakeSysfs::Write(disk / "device" / "vpd_pg80", std::string("\x00\x80\x00\x04    ", 8));
    FakeSysfs::Write(disk / "serial", "\n");
    EXPECT_EQ(SerialOf(sysfs, makedev(8, 16)), "") << "blank serials";
    FakeSysfs::Write(disk / "serial", std::string("ZX12\0junk\n", 10));
    EXPECT_EQ(SerialOf(sysfs, makedev(8, 16)), "ZX12") << "a NUL ends the serial; blank ones are passed over";
  }
}

TEST(DiskSerial, AnAnonymousRootDeviceIsFoundThroughTheRootMount) {
  FakeSysfs sysfs;
  const fs::path disk = sysfs.AddDevice("pci0/nvme/nvme0/nvme0n1", "259:0");
  sysfs.AddPartition("pci0/nvme/nvme0/nvme0n1/nvme0n1p2", "259:2");
  FakeSysfs::Write(disk / "device" / "serial", "BTRFS-DISK\n");
  const fs::path mountInfo = sysfs.root() / "mountinfo";
  // Major 0 numbers belong to no block device, so the disk must come from the mount table.
  const dev_t anonymous = makedev(0, 30);

  // The last "/" mount counts; optional fields may stand before "-".
  test::WriteFile(mountInfo,
                  "22 1 0:21 / / rw - tmpfs none rw\n"
                  "23 22 0:22 / /proc rw - proc proc rw\n"
                  "28 1 0:30 /@ / rw,relatime shared:1 master:2 - btrfs /dev/nvme0n1p2 rw,ssd\n");
  // The last / line names /dev/nvme0n1p2, found as class/block/nvme0n1p2 and followed to its disk
  // nvme0n1.
  EXPECT_EQ(SerialOf(sysfs, anonymous, mountInfo), "BTRFS-DISK");

  test::WriteFile(mountInfo, "28 1 0:30 / / rw - overlay overlay rw,lowerdir=/a\n");
  // The source here is no device path, so no disk is found.
  EXPECT_EQ(SerialOf(sysfs, anonymous, mountInfo), "") << "a container's overlay";
  EXPECT_EQ(SerialOf(sysfs, anonymous, sysfs.root() / "missing"), "") << "no mount table";
}

}  // namespace
}  // namespace tarsel::platform
