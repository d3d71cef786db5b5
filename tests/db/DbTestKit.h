/*
 * Builds a new database in its own temporary folder before each test and supplies the name to
 * connect with. SetUp creates the HOUSES table, inserts three rows by SQL and adds a fourth
 * through InsertBlob, whose binary value is passed as raw bytes. Row 1 fills every column but
 * PHOTO, row 2 has a small negative amount and nulls, and row 3 a timestamp at midnight.
 */
#pragma once
// A fixture database with one table of every kind of value the viewer shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "tests/support/DbFixtures.h"

namespace dbtest {

// Zero bytes inside, so a reader that stops at one shows.
inline std::string BinaryBytes() { return std::string("\x00\x01\x02\xFF\x00z", 6); }

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = folder_.file("town.fdb");
    dbfx::CreateDatabase(path_, {
        "CREATE TABLE HOUSES (ID INTEGER NOT NULL, NAME VARCHAR(40), STREET VARCHAR(40) CHARACTER SET UTF8, "
        "CODE CHAR(6), AREA NUMERIC(15,2), RATIO DOUBLE PRECISION, SMALL FLOAT, BUILT DATE, SEEN TIMESTAMP, "
        "OPENS TIME, ACTIVE BOOLEAN, BIG BIGINT, PHOTO BLOB SUB_TYPE 0, NOTE BLOB SUB_TYPE 1)",
        "INSERT INTO HOUSES (ID, NAME, STREET, CODE, AREA, RATIO, SMALL, BUILT, SEEN, OPENS, ACTIVE, BIG, NOTE) VALUES "
        "(1, '\xC4\xEE\xEC', 'Main', 'AB', 12.50, 0.25, 1.1, '2024-03-05', '2024-03-05 14:07:09', '08:30:00', TRUE, "
        "-9223372036854775808, 'first note')",
        "INSERT INTO HOUSES (ID, NAME, AREA) VALUES (2, 'Second', -0.05)",
        "INSERT INTO HOUSES (ID, NAME, SEEN) VALUES (3, 'Third', '2024-01-01 00:00:00')",
    });
    dbfx::InsertBlob(path_, "HOUSES", "ID", 4, "PHOTO", BinaryBytes());
  }

  // Widens byte by byte, which is right only while the path is plain ASCII.
  std::u16string name() const { return std::u16string(path_.begin(), path_.end()); }

  dbfx::TempFolder folder_;
  std::string path_;
};

}  // namespace dbtest
