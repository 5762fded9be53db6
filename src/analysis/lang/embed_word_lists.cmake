# Turns the word lists (one or more words per line, "#"/"|" comments) into a
# C++ table of name and text. Run at build time:
#   cmake -DOUT=<file.cpp> -DLISTS=<path>[,<path>...] -P embed_word_lists.cmake
# Each list is named after its file, without the ".txt".
string(REPLACE "," ";" lists "${LISTS}")
set(entries "")
foreach(path IN LISTS lists)
  get_filename_component(name "${path}" NAME_WE)
  file(READ "${path}" text)
  string(APPEND entries "    {\"${name}\", R\"nimbo_words(${text})nimbo_words\"},\n")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated at build time from the word lists under src/analysis/lang.\n"
"#include \"analysis/lang/word_lists.h\"\n\n"
"namespace nimbo::analysis::lang {\n"
"namespace {\n\n"
"constexpr WordList kWordLists[] = {\n${entries}};\n\n"
"}  // namespace\n\n"
"std::span<const WordList> BuiltinWordLists() { return kWordLists; }\n\n"
"}  // namespace nimbo::analysis::lang\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
