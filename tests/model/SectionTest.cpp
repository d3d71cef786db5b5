// The section frame: heads, passing over unknown tags, collection runs, and
// reading damaged files without leaving the section's bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/attributes/Params.h"
#include "model/file/Section.h"
#include "model/file/Tags.h"
#include "tests/support/Bytes.h"
#include "tests/support/StreamedFile.h"
#include "tests/support/Sweep.h"

namespace {

Bytes ParamBody(int32_t id, const std::string& name, int32_t type = ptype::String) {
  return Bytes().i32(id).i32(type).u8(0).ztext(name).u32(0);
}

TEST(Section, WriterPatchesLengthAndReturnsSize) {
  io::File f;
  int64_t size = GuardChunk([&] {
    ChunkWriter w(f, 0, 0x12345678);
    w.U32(7);
    w.U8(1);
    return w.Finish();
  });
  EXPECT_EQ(size, 8 + 5);
  EXPECT_EQ(ReadU32(f.Bytes(), 0), 0x12345678u);
  EXPECT_EQ(ReadU32(f.Bytes(), 4), 5u);
  EXPECT_EQ(f.Position(), 13u);
}

TEST(Section, LengthCountsBodyOnly) {
  TParams p;
  p.Add(1, "abcd", ptype::String, "");           // 8 + 4 + 0 + 18 = 30 bytes
  p.Add(2, "name", ptype::String, "123456789");  // 8 + 4 + 10 + 18 = 40 bytes
  io::File f;
  EXPECT_EQ(p.WriteChunk(f, 0), 78);
  EXPECT_EQ(ReadU32(f.Bytes(), 4), 70u);
  EXPECT_EQ(ReadU32(f.Bytes(), 8 + 4), 22u);
  EXPECT_EQ(ReadU32(f.Bytes(), 38 + 4), 32u);
}

TEST(Section, UnknownVersionAndUnknownClassArePassedOverInARun) {
  Bytes body;
  body.section(tags::Param, ParamBody(5, "first"));
  body.section(0x00010002, ParamBody(6, "later version"));  // known class, unknown version
  body.section(0x00420001, Bytes().u32(1).u32(2));          // unknown class
  body.section(tags::Param, ParamBody(7, "last"));
  Bytes file = Section(tags::Params, body);
  io::File f = file.file();
  TParams p;
  EXPECT_EQ(p.ReadChunk(f, 0), int64_t(file.size()));
  ASSERT_EQ(p.GetCount(), 4);
  EXPECT_EQ(p.GetItem(0)->Id, 5);
  EXPECT_EQ(p.GetItem(1)->Id, kPlaceholderParamId);  // placeholders keep their initial state
  EXPECT_EQ(p.GetItem(1)->Type, 0);
  EXPECT_EQ(p.GetItem(2)->Id, kPlaceholderParamId);
  EXPECT_EQ(p.GetItem(3)->GetName(), "last");
  EXPECT_FALSE(f.HasCorruption());
}

TEST(Section, EmptyCollectionAndForeignSection) {
  TParams empty;
  io::File f;
  ASSERT_EQ(empty.WriteChunk(f, 0), 8);
  EXPECT_EQ(ReadU32(f.Bytes(), 4), 0u);

  TParams p;
  p.Add(1, "x", ptype::String, "");
  EXPECT_EQ(p.ReadChunk(f, 0), 8);
  EXPECT_EQ(p.GetCount(), 0);

  // A section of another class empties the collection and is passed over whole.
  Bytes other = Section(tags::ObjectParam, Bytes().u32(1).u32(4).u32(9));
  io::File g = other.file();
  p.Add(1, "x", ptype::String, "");
  EXPECT_EQ(p.ReadChunk(g, 0), int64_t(other.size()));
  EXPECT_EQ(p.GetCount(), 0);
}

TEST(Section, FailedChildEndsTheRunButNotTheParent) {
  // The second definition claims more bytes than its parent holds: the run stops
  // there, the parent still ends at its own end and the next section reads whole.
  Bytes body;
  body.section(tags::Param, ParamBody(1, "kept"));
  body.section(tags::Param, ParamBody(2, "broken"), 1000);
  body.section(tags::Param, ParamBody(3, "never reached"));
  Bytes file = Section(tags::Params, body);
  size_t parentEnd = file.size();
  file.raw(Section(tags::Params, Bytes().section(tags::Param, ParamBody(9, "after"))));

  io::File f = file.file();
  TParams a, b;
  int64_t end = a.ReadChunk(f, 0);
  EXPECT_EQ(end, int64_t(parentEnd));
  EXPECT_EQ(a.GetCount(), 2);
  EXPECT_EQ(a.GetItem(0)->GetName(), "kept");
  EXPECT_TRUE(f.HasCorruption());
  EXPECT_EQ(b.ReadChunk(f, end), int64_t(file.size()));
  ASSERT_EQ(b.GetCount(), 1);
  EXPECT_EQ(b.GetItem(0)->GetName(), "after");
}

// Streamed through buffers smaller than its sections, a section ends as it
// does in memory: lengths patched after their heads went out, and a child that
// failed after its bytes went out cut, the next child written over them.
TEST(Section, StreamedSectionsAreTheBytesWrittenInMemory) {
  TParams first, second;
  for (int i = 0; i < 40; ++i) {
    first.Add(i, "name " + std::to_string(i), ptype::String, std::string(size_t(i) * 7, 'a'));
    second.Add(100 + i, "more", ptype::Integer, "");
  }
  const std::string failedText(3000, '\xEE');
  auto write = [&](io::File& f) {
    const int64_t size = GuardChunk([&] {
      ChunkWriter outer(f, 0, 0x00420001);
      outer.U32(7);
      outer.Child(first.WriteChunk(f, outer.ChildOffset()));
      const int64_t at = outer.ChildOffset();
      outer.Child(GuardChunk([&]() -> int64_t {
        ChunkWriter w(f, at, tags::Param);
        w.Bytes(failedText.data(), failedText.size());
        throw std::bad_alloc();
      }));
      outer.Child(second.WriteChunk(f, outer.ChildOffset()));
      return outer.Finish();
    });
    f.Truncate(uint64_t(size));
    return size;
  };
  io::File memory;
  const int64_t size = write(memory);
  const int64_t firstSize = 8 + int64_t(ReadU32(memory.Bytes(), 12 + 4));
  const int64_t secondSize = 8 + int64_t(ReadU32(memory.Bytes(), size_t(12 + firstSize) + 4));
  ASSERT_EQ(size, 12 + firstSize + secondSize) << "the failed child left bytes";
  EXPECT_EQ(ReadU32(memory.Bytes(), 4), uint32_t(size - 8));
  EXPECT_EQ(ReadU32(memory.Bytes(), size_t(12 + firstSize)), tags::Params);
  for (size_t buffer : {size_t(16), size_t(100), size_t(1000), size_t(4000), size_t(1) << 20}) {
    testenv::StreamedFile streamed(buffer);
    EXPECT_EQ(write(streamed.file), size) << buffer;
    EXPECT_EQ(streamed.End(), memory.Bytes()) << buffer;
  }
}

TEST(Section, AdvanceRefusesChildrenThatDoNotMoveForward) {
  Bytes file = Section(tags::Params, Bytes().u32(0).u32(0).u32(0));
  io::File f = file.file();
  ChunkReader r(f, 0);
  uint64_t at = r.BodyStart();
  EXPECT_FALSE(r.Advance(at, 0));
  EXPECT_FALSE(r.Advance(at, int64_t(at)));
  EXPECT_FALSE(r.Advance(at, int64_t(at) - 4));
  EXPECT_FALSE(r.Advance(at, int64_t(r.End()) + 1));
  EXPECT_EQ(at, r.BodyStart());
  EXPECT_TRUE(r.Advance(at, int64_t(at) + 4));
  EXPECT_EQ(at, r.BodyStart() + 4);
}

struct HostileLength {
  const char* name;
  uint32_t length;
};

void PrintTo(const HostileLength& h, std::ostream* os) { *os << h.name; }

class SectionHostileLength : public ::testing::TestWithParam<HostileLength> {};

TEST_P(SectionHostileLength, OverrunningSectionFailsWithinItsBuffer) {
  Bytes file = Section(tags::Params, Bytes().section(tags::Param, ParamBody(1, "a")));
  file.b[4] = uint8_t(GetParam().length);
  file.b[5] = uint8_t(GetParam().length >> 8);
  file.b[6] = uint8_t(GetParam().length >> 16);
  file.b[7] = uint8_t(GetParam().length >> 24);
  io::File f = file.file();
  TParams p;
  EXPECT_EQ(p.ReadChunk(f, 0), 0);
  EXPECT_EQ(f.ReadLimit(), UINT64_MAX);  // the reader gives its bound back
}

INSTANTIATE_TEST_SUITE_P(Lengths, SectionHostileLength,
                         ::testing::Values(HostileLength{"past_file", 1000}, HostileLength{"near_2_32", 0xFFFFFFF8u},
                                           HostileLength{"max", 0xFFFFFFFFu},
                                           HostileLength{"wraps_32_bits_at_offset", 0xFFFFFFF4u}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Section, HeadOutsideTheFile) {
  Bytes file = Bytes().u32(tags::Params);  // half a head
  io::File f = file.file();
  TParams p;
  EXPECT_EQ(p.ReadChunk(f, 0), 0);
  EXPECT_EQ(p.ReadChunk(f, 100), 0);
  EXPECT_EQ(p.ReadChunk(f, -5), 0);
}

TEST(Section, CountLargerThanTheBodyIsBounded) {
  // A name count of nearly 4 GiB in a tiny section reads the bytes that are there.
  Bytes body = Bytes().i32(1).i32(ptype::String).u8(0).u32(0xFFFFFFF0u).raw("ab");
  Bytes file = Section(tags::Param, body);
  io::File f = file.file();
  TParam p(0, "", 0, "");
  EXPECT_EQ(p.ReadChunk(f, 0), int64_t(file.size()));
  EXPECT_EQ(p.GetName(), "ab");
  EXPECT_TRUE(f.HasCorruption());
}

TEST(Section, TruncatedAndCorruptedAttributeFixtureStaysInBounds) {
  TParams schema;
  schema.Add(0, "Key", ptype::String, "k");
  schema.Add(1, "Count", ptype::Integer, "");
  schema.Add(2, "Weight", ptype::Float, "");
  TObjectParam values(&schema);
  values.FillMissing();
  values.SetValue(0, "some text");
  values.SetValue(1, "42");
  io::File out;
  int64_t n = schema.WriteChunk(out, 0);
  ASSERT_GT(n, 0);
  ASSERT_GT(values.WriteChunk(out, n), 0);

  auto read = [](io::File& f) {
    TParams s;
    int64_t end = s.ReadChunk(f, 0);
    TObjectParam v(&s);
    int64_t end2 = v.ReadChunk(f, end);
    EXPECT_LE(uint64_t(end2), f.Size());
    EXPECT_LE(uint64_t(s.GetCount()), f.Size() / 8);
    v.FillMissing();
    EXPECT_EQ(f.ReadLimit(), UINT64_MAX);
  };
  SweepTruncations(out.Bytes(), read);
  SweepCorruptions(out.Bytes(), read);

  // A truncated copy never reads as a whole one.
  for (size_t cut = 1; cut < out.Size(); ++cut) {
    io::File f(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().end() - std::ptrdiff_t(cut)));
    TParams s;
    int64_t end = s.ReadChunk(f, 0);
    TObjectParam v(&s);
    EXPECT_TRUE(end == 0 || v.ReadChunk(f, end) == 0) << "cut " << cut;
  }
}

// Everything one reader sees of a section: fields, positions, texts, the
// offset it ends at, the damage it records and the bounds it leaves.
template <class... Mode>
std::vector<std::string> ReadAll(const std::vector<uint8_t>& bytes, Mode... mode) {
  io::File f(bytes);
  std::vector<std::string> seen;
  auto note = [&](uint64_t v) { seen.push_back(std::to_string(v)); };
  ChunkReader parent(f, 0);
  {
    ChunkReader r(f, int64_t(parent.BodyStart()), mode...);
    note(r.HeadOk());
    note(r.End());
    note(r.U32());
    note(uint64_t(r.I32()));
    note(r.U16());
    note(r.U8());
    note(r.Remaining());
    uint8_t seven[7] = {};
    note(r.Bytes(seven, 7));
    seen.emplace_back(reinterpret_cast<const char*>(seven), 7);
    seen.push_back(r.ZText(5));
    std::string room;
    seen.emplace_back(r.ZTextView(6, room));
    seen.emplace_back(r.ZTextView(0, room));
    note(r.Pos());
    r.Seek(r.Pos() - 3);
    note(r.U32());
    r.Corrupt("first");
    seen.emplace_back(r.ZTextView(40, room));  // past the end of the fixture's body
    note(r.Pos());
    r.Seek(r.BodyStart() - 2);  // the head, before the body
    note(r.U16());
    r.Seek(r.End() + 5);
    note(r.U32());
    note(r.Remaining());
    r.Seek(r.BodyStart() + 2);
    note(r.ChildAt());
    note(f.Position());
    note(r.U32());
    r.Corrupt("second");
    note(uint64_t(r.Finish()));
  }
  note(uint64_t(parent.Finish()));
  note(f.ReadLimit());
  for (const io::Corruption& c : f.Corruptions()) seen.push_back(c.why + "@" + std::to_string(c.at));
  return seen;
}

// Fields read straight from memory give what the file read gives, on every cut
// and every damaged length of the section and of its parent.
TEST(Section, FieldsReadInMemoryMatchTheFileReadOnEveryDamage) {
  Bytes body = Bytes().u32(0x01020304).i32(-7).raw("\x05\x06").u8(9).raw("seven!!").raw(std::string("ab\0cd", 5));
  body.raw(std::string("text\0\0", 6)).u32(0xAABBCCDD).u32(17);
  const Bytes file = Section(0x00770001, Bytes().section(0x00770002, body).u32(99));
  auto same = [](io::File& f) {
    EXPECT_EQ(ReadAll(f.Bytes()), ReadAll(f.Bytes(), ChunkReader::InMemory{})) << f.Size();
  };
  io::File whole = file.file();
  same(whole);
  SweepTruncations(file.b, same);
  SweepCorruptions(file.b, same);
  EXPECT_EQ(ReadAll(file.b, ChunkReader::InMemory{})[2], std::to_string(0x01020304));
}

// A stored text ends at its first zero whatever its length and wherever the
// zero stands, bytes that look like a zero's neighbours (0x01, 0x80) included.
TEST(Section, TextsEndAtTheirFirstZeroAtEveryLengthAndPlace) {
  const uint8_t fill[] = {0x01, 0x80, 0xFF, 0x7F, 'a', 0x81, 0x02};
  for (size_t n = 0; n <= 80; ++n) {
    for (size_t zeroAt = 0; zeroAt <= n; ++zeroAt) {  // n: no zero
      std::string text;
      for (size_t i = 0; i < n; ++i) text += char(i == zeroAt ? 0 : fill[(i * 3 + n) % sizeof fill]);
      if (zeroAt + 2 < n) text[n - 1] = 0;  // a second zero after the first
      const Bytes file = Section(0x00770002, Bytes().raw(text).u32(5));
      const std::string expected = text.substr(0, zeroAt);
      io::File f = file.file();
      {
        ChunkReader r(f, 0, ChunkReader::InMemory{});
        std::string room;
        EXPECT_EQ(r.ZTextView(n, room), expected) << n << " " << zeroAt;
        EXPECT_EQ(r.U32(), 5u);
      }
      {
        ChunkReader r(f, 0, ChunkReader::InMemory{});
        EXPECT_EQ(r.ZText(n), expected) << n << " " << zeroAt;
      }
      {
        ChunkReader r(f, 0);
        EXPECT_EQ(r.ZText(n), expected) << n << " " << zeroAt;
      }
    }
  }
}

}  // namespace
