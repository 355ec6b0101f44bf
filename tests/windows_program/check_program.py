#!/usr/bin/python3
"""Static checks of a Windows program of Morvane, read from the file itself.

Usage: check_program.py PROGRAM MACHINE FRAMES_DIR ICON_FILE
MACHINE is i386 or amd64. Runs with Debian's python3, where python3-pefile lives.
"""
import pathlib
import re
import struct
import sys
import unittest

import pefile

PROGRAM, MACHINE, FRAMES_DIR, ICON_FILE = sys.argv[1:5]

# Machine field, optional header magic: PE32 for 32-bit programs, PE32+ for 64-bit ones.
MACHINES = {
    "i386": (pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"], pefile.OPTIONAL_HEADER_MAGIC_PE),
    "amd64": (pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"],
              pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS),
}
# Every Windows has these in its system folder; msvcrt.dll is the C run time that mingw-w64
# programs use. A DLL of the compiler's own (libstdc++, libgcc, winpthread) would have to ship
# beside the program.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "imm32.dll", "ole32.dll", "winmm.dll",
               "msvcrt.dll"}
# Windows 7 is 6.1: the subsystem version says which Windows the program was made for, and
# Windows gives a program made for an older one the older behaviour.
SUBSYSTEM_VERSION = (6, 1)
# The manifest's supportedOS entries: Windows 7, 8, 8.1 and 10 (which stands for 11 too).
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
}

RT_ICON = pefile.RESOURCE_TYPE["RT_ICON"]
RT_GROUP_ICON = pefile.RESOURCE_TYPE["RT_GROUP_ICON"]
RT_RCDATA = pefile.RESOURCE_TYPE["RT_RCDATA"]
RT_MANIFEST = pefile.RESOURCE_TYPE["RT_MANIFEST"]
ENGLISH_US = 0x0409


class Program(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(PROGRAM)

    def resources(self, kind):
        """{name or number: (bytes, language)} of the resources of one kind."""
        found = {}
        for group in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if group.id != kind:
                continue
            for entry in group.directory.entries:
                key = str(entry.name) if entry.name is not None else entry.id
                for language in entry.directory.entries:
                    data = language.data.struct
                    found[key] = (self.pe.get_data(data.OffsetToData, data.Size), language.id)
        return found

    def test_is_a_gui_program_for_its_machine(self):
        machine, magic = MACHINES[MACHINE]
        self.assertEqual(self.pe.FILE_HEADER.Machine, machine)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, magic)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem,
                         pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])
        self.assertTrue(self.pe.FILE_HEADER.Characteristics
                        & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_EXECUTABLE_IMAGE"])
        header = self.pe.OPTIONAL_HEADER
        self.assertEqual((header.MajorSubsystemVersion, header.MinorSubsystemVersion),
                         SUBSYSTEM_VERSION)

    def test_imports_only_windows_system_dlls(self):
        imported = {entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertIn("user32.dll", imported)
        self.assertLessEqual(imported, SYSTEM_DLLS)
        self.assertFalse(hasattr(self.pe, "DIRECTORY_ENTRY_DELAY_IMPORT"))

    def test_carries_no_build_time(self):
        # The linker's time stamp and the resource directory's date would make each build of one
        # commit differ; the header checksum, computed over the whole file, is kept right.
        self.assertEqual(self.pe.FILE_HEADER.TimeDateStamp, 0)
        self.assertEqual(self.pe.DIRECTORY_ENTRY_RESOURCE.struct.TimeDateStamp, 0)
        self.assertEqual(self.pe.OPTIONAL_HEADER.CheckSum, self.pe.generate_checksum())

    def test_version_record_says_1_00_in_us_english(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        one_zero_zero_zero = (1 << 16 | 0, 0 << 16 | 0)
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), one_zero_zero_zero)
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS), one_zero_zero_zero)
        self.assertEqual(fixed.FileType, 1)  # VFT_APP

        tables = {}
        translations = []
        for info in self.pe.FileInfo[0]:
            if info.Key == b"StringFileInfo":
                tables = {t.LangID: t.entries for t in info.StringTable}
            elif info.Key == b"VarFileInfo":
                translations = [v.entry[b"Translation"] for v in info.Var]
        self.assertEqual(list(tables), [b"040904B0"])
        strings = tables[b"040904B0"]
        self.assertEqual(strings[b"FileVersion"], b"1.00")
        self.assertEqual(strings[b"ProductVersion"], b"1.00")
        self.assertEqual(strings[b"ProductName"], b"Morvane")
        self.assertEqual(strings[b"OriginalFilename"], b"morvane.exe")
        self.assertTrue(strings[b"FileDescription"].strip())
        self.assertEqual(translations, ["0x0409 0x04b0"])  # U.S. English, Unicode (1200)

        version = self.resources(pefile.RESOURCE_TYPE["RT_VERSION"])
        self.assertEqual([language for _, language in version.values()], [ENGLISH_US])

    def test_frames_are_the_picture_files_byte_for_byte(self):
        # Each frame, and its double-size picture from 2x/.
        frames = self.resources(RT_RCDATA)
        files = {}
        for i in range(24):
            files["FRAME%02d" % i] = pathlib.Path(FRAMES_DIR) / ("frame%02d.jpg" % i)
            files["FRAME%02d_2X" % i] = pathlib.Path(FRAMES_DIR) / "2x" / ("frame%02d.jpg" % i)
        self.assertEqual(sorted(frames), sorted(files))
        for name, path in files.items():
            with self.subTest(resource=name):
                self.assertEqual(frames[name][0], path.read_bytes())

    def test_icon_holds_every_image_of_the_icon_file(self):
        # An .ico file: a 6-byte header with the count, 16 bytes per image with its size, length
        # and offset. The program keeps the images as RT_ICON resources and a group resource that
        # lists them with 14 bytes each, the last two its RT_ICON number.
        icon_file = pathlib.Path(ICON_FILE).read_bytes()
        _, _, count = struct.unpack_from("<HHH", icon_file, 0)
        in_file = {}
        for i in range(count):
            width, height, _, _, _, _, length, offset = struct.unpack_from("<BBBBHHII", icon_file,
                                                                          6 + 16 * i)
            in_file[(width or 256, height or 256)] = icon_file[offset:offset + length]
        self.assertEqual(min(in_file), (16, 16))
        self.assertEqual(max(in_file), (256, 256))

        groups = self.resources(RT_GROUP_ICON)
        self.assertEqual(list(groups), [1])  # the lowest number is the program's icon
        group = groups[1][0]
        images = self.resources(RT_ICON)
        in_program = {}
        for i in range(struct.unpack_from("<HHH", group, 0)[2]):
            width, height, _, _, _, _, _, number = struct.unpack_from("<BBBBHHIH", group,
                                                                     6 + 14 * i)
            in_program[(width or 256, height or 256)] = images[number][0]
        self.assertEqual(in_program, in_file)

    def test_manifest_asks_for_pixels_at_the_monitors_scale_on_windows_7_to_11(self):
        manifests = self.resources(RT_MANIFEST)
        self.assertEqual(list(manifests), [1])  # the one Windows reads when it starts a program
        manifest = manifests[1][0].decode("utf-8")
        self.assertIn(">true/pm</dpiAware>", manifest)
        self.assertIn(">PerMonitorV2, PerMonitor</dpiAwareness>", manifest)
        self.assertIn('level="asInvoker"', manifest)
        self.assertEqual(set(re.findall(r'<supportedOS Id="([^"]+)"/>', manifest)), SUPPORTED_OS)
        # The current look of the system's controls, for the message boxes.
        self.assertRegex(manifest, r'name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"')


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
