/*
 * Composes the text lines of the association file and prepares the directory names that go into
 * them. build_line walks the pieces of one line through append_piece, which shares a 1-based
 * pointer with its caller so that successive pieces join up.
 */
#include "tools/mkassoc/association_table.h"

#include <cstring>
#include <vector>

namespace qx::assoc {

namespace {

// Each line is a list of fixed pieces; an empty piece stands for the
// installation directory.
const std::vector<const char*> kLines[kLineCount] = {
    {".cbl&cobol.source&Cobol Source Code&", "", "\\glyphs.dll,-0001&Open&", "",
     "\\zelio.exe %1&#"},
    {"Check&", "", "\\kompil.exe %1 int() nognt anim;"},
    {".gnt&cobol.object&COBOL Generated Native code&", "", "\\glyphs.dll,-0003&Run&", "",
     "\\launchw.exe %1"},
    {".int&cobol.pcode&COBOL Intermediate Code&", "", "\\glyphs.dll,-0004&Run&", "",
     "\\launchw.exe %1&# "},
    {"Generate&", "", "\\kompil.exe %1 gnt;&Animate&", "", "\\zelio.exe %1"},
    {".lbr&cobol.library&COBOL Run-Time Library&", "", "\\glyphs.dll,-0005"},
    {".cpy&cobol.copyfile&COBOL Copy File&", "", "\\glyphs.dll,-0002&Open&", "",
     "\\zelio.exe %1"},
    {".app&cobol.project&COBOL Project Definition File&", "", "\\glyphs.dll,-0006&Open&", "",
     "\\zelio.exe %1"},
};

}  // namespace

std::string directory_argument(const uint8_t* field, size_t size) {
  std::string text(reinterpret_cast<const char*>(field), size);
  // For a field of nothing but spaces the search gives npos, and npos + 1 is 0, so the whole text
  // is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  // The size test keeps a lone quote from counting as a pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

const char* data_file_name_problem(const std::string& name) {
  if (name.find(' ') != std::string::npos)
    return "file names end at the first space, so it would name another file";
  if (name.size() > kMaxDataFileName)
    return "the data file's name in it would be longer than 255 characters";
  return nullptr;
}

void append_piece(char* buffer, uint32_t* pointer, const std::string& piece) {
  // The pointer must stay within 1 to 1024; at 1024 the room is 0 and nothing more is copied.
  uint32_t room = static_cast<uint32_t>(kFieldSize + 1) - *pointer;
  uint32_t n = piece.size() < room ? static_cast<uint32_t>(piece.size()) : room;
  std::memcpy(buffer + *pointer - 1, piece.data(), n);
  *pointer += n;
}

uint32_t build_line(int n, const std::string& dir, char* buffer) {
  uint32_t pointer = 1;
  for (const char* piece : kLines[n - 1]) append_piece(buffer, &pointer, *piece ? piece : dir);
  if (pointer <= kFieldSize) buffer[pointer++ - 1] = '\0';
  for (uint32_t i = 0; i < kFieldSize; ++i)
    if (buffer[i] == '\0') return i;
  return kFieldSize;
}

}  // namespace qx::assoc
