#!/usr/bin/python3
"""Finishes the installer that wixl wrote, with what wixl cannot write itself.

- The desktop shortcut's condition: wixl takes no Condition inside a Feature, so the Condition
  table row that brings the shortcut's feature to level 1 (installed by default) with
  DESKTOP_SHORTCUT is written here.
- The registry values' hive: wixl writes HKMU (the user's hive for a per-user install, the
  machine's for one for all users) as 4, which no Windows knows; the Registry table's number
  for it is -1.
- The summary's package code and times: wixl draws a random package code and dates the package
  when it runs. The package code becomes the one given (derived from everything the package
  holds), and both times SOURCE_DATE_EPOCH, so that the same inputs give the same bytes.

Usage: finish-msi.py MSI PACKAGE_CODE SOURCE_DATE_EPOCH
"""
import sys

import gi

gi.require_version("Libmsi", "1.0")
from gi.repository import Libmsi  # noqa: E402  (the version must be chosen before the import)

# A FILETIME counts 100 ns intervals from 1601-01-01 UTC; Unix time counts seconds from 1970.
FILETIME_UNIX_EPOCH = 11644473600 * 10_000_000


def main(msi, package_code, source_date_epoch):
    db = Libmsi.Database.new(msi, Libmsi.DbFlags.TRANSACT, None)
    for sql in (
        "CREATE TABLE `Condition` (`Feature_` CHAR(38) NOT NULL, `Level` SHORT NOT NULL, "
        "`Condition` CHAR(255) PRIMARY KEY `Feature_`, `Level`)",
        "INSERT INTO `Condition` (`Feature_`, `Level`, `Condition`) "
        "VALUES ('DesktopShortcut', 1, 'DESKTOP_SHORTCUT')",
        "UPDATE `Registry` SET `Root` = -1 WHERE `Root` = 4",
    ):
        query = Libmsi.Query.new(db, sql)
        query.execute(None)
        query.close()

    # Any number above the count of properties that the summary may hold.
    summary = Libmsi.SummaryInfo.new(db, 20)
    summary.set_string(Libmsi.Property.UUID, package_code)
    filetime = FILETIME_UNIX_EPOCH + int(source_date_epoch) * 10_000_000
    summary.set_filetime(Libmsi.Property.CREATED_TM, filetime)
    summary.set_filetime(Libmsi.Property.LASTSAVED_TM, filetime)
    summary.persist()
    db.commit()


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: finish-msi.py MSI PACKAGE_CODE SOURCE_DATE_EPOCH")
    main(*sys.argv[1:])
