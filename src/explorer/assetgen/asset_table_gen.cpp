// Build-time generator of an embedded asset table: reads a list of files
// with their table paths, gzip-compresses each and writes a C++ source that
// holds the compressed bytes and the table's entries (see
// explorer/asset_table.h for the format it must match).
//
// Usage: asset_table_gen --list <file> --out <file.cpp> --namespace <ns>
//                        --function <name> [--git-path <path>]...
// The list has one "<source path>\t<table path>" line per file.
//
// Every file gets a fixed modification time, the same on every checkout of
// the same sources: the commit time of the newest commit touching any
// --git-path (or SOURCE_DATE_EPOCH when set), plus the file's position in
// the table, so that each file has a time of its own.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Used when the sources are not in a git checkout: 2020-01-01T00:00:00Z.
constexpr int64_t kFallbackBaseTime = 1577836800;

struct Input {
  std::string source;
  std::string tablePath;
};

struct Options {
  std::string list, out, ns, function;
  std::vector<std::string> gitPaths;
};

[[noreturn]] void die(const std::string& message) {
  std::cerr << "asset_table_gen: " << message << "\n";
  std::exit(1);
}

Options parseArgs(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) die("missing value for " + flag);
    std::string value = argv[++i];
    if (flag == "--list") options.list = value;
    else if (flag == "--out") options.out = value;
    else if (flag == "--namespace") options.ns = value;
    else if (flag == "--function") options.function = value;
    else if (flag == "--git-path") options.gitPaths.push_back(value);
    else die("unknown flag " + flag);
  }
  if (options.list.empty() || options.out.empty() || options.ns.empty() || options.function.empty()) {
    die("--list, --out, --namespace and --function are required");
  }
  return options;
}

std::vector<Input> readList(const std::string& path) {
  std::ifstream in(path);
  if (!in) die("cannot read " + path);
  std::vector<Input> inputs;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    size_t tab = line.find('\t');
    if (tab == std::string::npos) die("bad list line: " + line);
    inputs.push_back(Input{line.substr(0, tab), line.substr(tab + 1)});
  }
  std::sort(inputs.begin(), inputs.end(),
            [](const Input& a, const Input& b) { return a.tablePath < b.tablePath; });
  return inputs;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  return out + "'";
}

int64_t baseTime(const std::vector<std::string>& gitPaths) {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    return std::strtoll(epoch, nullptr, 10);
  }
  if (gitPaths.empty()) return kFallbackBaseTime;
  std::string dir = gitPaths.front();
  if (size_t slash = dir.rfind('/'); slash != std::string::npos) dir.resize(slash);
  std::string command = "git -C " + shellQuote(dir) + " log -1 --format=%ct --";
  for (const std::string& path : gitPaths) command += " " + shellQuote(path);
  command += " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return kFallbackBaseTime;
  char buffer[64] = {};
  const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
  const int status = ::pclose(pipe);
  const int64_t time = read && status == 0 ? std::strtoll(buffer, nullptr, 10) : 0;
  return time > 0 ? time : kFallbackBaseTime;
}

std::string gzip(const std::string& data, const std::string& name) {
  z_stream stream{};
  // 16 added to the window size writes the gzip wrapper.
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    die("deflateInit2 failed");
  }
  std::string out(deflateBound(&stream, data.size()) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) die("deflate failed for " + name);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A C++ string literal of arbitrary bytes, split over lines. Octal escapes
// always take three digits, so a following digit can never join them.
void writeLiteral(std::ostream& out, const std::string& bytes) {
  constexpr size_t kLine = 96;
  size_t column = 0;
  out << "\"";
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (column >= kLine) {
      out << "\"\n    \"";
      column = 0;
    }
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '?') {
      out << c;
      column += 1;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", b);
      out << escaped;
      column += 4;
    }
  }
  out << "\"";
}

std::string cppString(const std::string& s) {
  std::ostringstream out;
  writeLiteral(out, s);
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parseArgs(argc, argv);
  const std::vector<Input> inputs = readList(options.list);
  if (inputs.empty()) die("no files in " + options.list);
  const int64_t base = baseTime(options.gitPaths);

  std::ostringstream code;
  code << "// Generated by asset_table_gen from " << inputs.size() << " files. Do not edit.\n"
       << "#include \"explorer/asset_table.h\"\n\n"
       << "namespace " << options.ns << " {\n"
       << "namespace {\n\n";
  std::vector<size_t> sizes;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string content = readFile(inputs[i].source);
    sizes.push_back(content.size());
    code << "// " << inputs[i].tablePath << "\n"
         << "constexpr char kData" << i << "[] =\n    ";
    writeLiteral(code, gzip(content, inputs[i].source));
    code << ";\n\n";
  }
  code << "constexpr AssetEntry kEntries[] = {\n";
  for (size_t i = 0; i < inputs.size(); ++i) {
    code << "    {" << cppString(inputs[i].tablePath) << ", {kData" << i << ", sizeof(kData" << i
         << ") - 1}, " << sizes[i] << ", " << base + static_cast<int64_t>(i) << "},\n";
  }
  code << "};\n\n"
       << "}  // namespace\n\n"
       << "const AssetTable& " << options.function << "();\n"
       << "const AssetTable& " << options.function << "() {\n"
       << "  static const AssetTable table(kEntries);\n"
       << "  return table;\n"
       << "}\n\n"
       << "}  // namespace " << options.ns << "\n";

  // Written only when different, so that an unchanged table is not
  // recompiled.
  const std::string generated = code.str();
  {
    std::ifstream existing(options.out, std::ios::binary);
    if (existing) {
      std::ostringstream old;
      old << existing.rdbuf();
      if (old.str() == generated) return 0;
    }
  }
  std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
  out << generated;
  out.close();
  if (!out) die("cannot write " + options.out);
  return 0;
}
