// The C header import: name patterns, the C type mapping, what libclang is
// handed for a header, what it reads from one, the native modules made of
// that, and headers that must be refused before libclang sees them.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "analyzer/analyzer.h"
#include <fmt/format.h>

#include "c_importer/c_importer.h"
#include "c_importer/header_scan.h"
#include "c_importer/header_source.h"
#include "c_importer/native_module.h"
#include "checked_document.h"
#include "context/compilation_context.h"
#include "context/file_status.h"
#include "resolver/resolver.h"
#include "temp_tree.h"
#include "util/io.h"
#include "util/pattern.h"
#include "test_paths.h"

namespace zk {
namespace {

using zk_test::kRoot;
// ZK_TEST_DATA_DIR must be a macro that expands to a string literal, since it is joined to
// "/c_import" by placing the two side by side. A build that leaves it undefined stops here.
const std::string kData = ZK_TEST_DATA_DIR "/c_import";

// Expected lists below are written as braced std::vector values, so an imported array is copied
// into one before it is compared. The copy has no tie to the source, which may be refilled by a
// later call.
std::vector<std::string> as_vector(const array<std::string>& items) {
    return std::vector<std::string>(items.begin(), items.end());
}

// Takes C strings, so a std::string has to be passed with c_str(), as the fixtures do with kData,
// and an item ends at its first NUL. Order and duplicates are kept as given.
array<std::string> list(std::initializer_list<const char*> items) {
    array<std::string> out;
    for (const char* item : items) out.add(item);
    return out;
}

// ---- Name patterns --------------------------------------------------------------

TEST(CImportPatterns, GlobsMatchWholeNames) {
    // The table gives the pattern first and the name second, while matches_pattern takes the name
    // first. Swapping them in the call would still compile, because both are plain strings.
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // The rows pin the edges of the two wildcards. A star may stand for nothing ("get*" on "get")
    // and a question mark needs exactly one character ("?et" fails on "et"). "a*b" on "abab" holds
    // only if the star can stretch over the first b: a matcher that settles for the first b it
    // meets has "ab" left over and says no. An empty pattern matches just the empty name, and case
    // counts.
    const Case cases[] = {
        {"get*", "getX", true},   {"get*", "get", true},     {"get*", "xget", false},
        {"get*", "ge", false},    {"?et", "set", true},      {"?et", "reset", false},
        {"?et", "et", false},     {"", "", true},            {"", "a", false},
        {"a*b", "ab", true},      {"a*b", "axxb", true},     {"a*b", "ab c", false},
        {"a*b", "abab", true},    {"*", "", true},           {"*", "anything", true},
        {"exact", "exact", true}, {"exact", "Exact", false}, {"*_t", "size_t", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches_pattern(c.name, c.pattern), c.matches) << c.pattern << " on '" << c.name << "'";
    }
}

// ---- What libclang is handed ---------------------------------------------------

TEST(CImportInput, WrapperIncludesBareNamesWithAngleBracketsAndPathsWithQuotes) {
    // A slash in the name decides the form. "stdio.h" has none and gets angle brackets, while
    // "sys/types.h" and "/opt/lib/x.h" are quoted, so they are looked for relative to the wrapper
    // first.
    EXPECT_EQ(c_wrapper_text("stdio.h"), "#include <stdio.h>\n");
    EXPECT_EQ(c_wrapper_text("sys/types.h"), "#include \"sys/types.h\"\n");
    EXPECT_EQ(c_wrapper_text("/opt/lib/x.h"), "#include \"/opt/lib/x.h\"\n");
}

// The arguments go to libclang as a list and not as a command line, so nothing needs quoting. "-I"
// and its directory are two items, and a blank or a semicolon inside a directory cannot split it
// or begin another argument.
TEST(CImportInput, ArgumentsNameEachDirectoryApartBeforeTheSystemOne) {
    EXPECT_EQ(as_vector(c_parse_arguments({})), (std::vector<std::string>{"-I/usr/include"}));
    // A directory with a blank or a shell character is one argument, as is.
    EXPECT_EQ(as_vector(c_parse_arguments(list({"/a", "/b c;rm -rf x"}))),
              (std::vector<std::string>{"-I", "/a", "-I", "/b c;rm -rf x", "-I/usr/include"}));
}

// Four entries go in and three come out. "inc" is put below /pkg, "/abs" stays as it is,
// "./x/../y" is joined and then folded to /pkg/y, and the empty entry is dropped, as it would
// otherwise name the base directory itself.
TEST(CImportInput, RelativeIncludeDirectoriesAreTakenFromTheBaseDirectory) {
    EXPECT_EQ(as_vector(resolve_include_dirs(list({"inc", "/abs", "./x/../y", ""}), "/pkg")),
              (std::vector<std::string>{"/pkg/inc", "/abs", "/pkg/y"}));
    // Without a base a relative directory would mean the host's working
    // directory: it is dropped.
    EXPECT_EQ(as_vector(resolve_include_dirs(list({"inc", "/abs"}), "")), (std::vector<std::string>{"/abs"}));
}

// One CHeaderInput is passed to three calls in a row, so the test also shows that prepare_c_header
// sets each checked field again and does not leave the last header's values behind.
TEST(CImportInput, AHeaderOfOurDirectoriesIsReadAheadAndIncludedByItsPath) {
    zk_test::TempTree tree;
    tree.file("inc/lib.h", "int f(void);\n");
    tree.file("sub/local.h", "int g(void);\n");
    CImportConfig config;
    config.include_paths = list({"inc"});
    config.base_directory = tree.str();

    CHeaderInput input;
    // The returned optional holds a fault message, so nullopt means that the header may be handed
    // on.
    ASSERT_EQ(prepare_c_header("lib.h", config, input), std::nullopt);
    EXPECT_EQ(input.header_path, tree.str("inc/lib.h"));
    EXPECT_EQ(input.header_text, "int f(void);\n");
    // The import asked for the bare name "lib.h", yet the wrapper names the path that was found.
    // The file whose text was read ahead and the file libclang includes are therefore the same
    // one, whatever order libclang would search in.
    EXPECT_EQ(input.wrapper_text, "#include \"" + tree.str("inc/lib.h") + "\"\n");
    // The wrapper's name lies directly in the base directory, which makes a quoted include in it
    // start its search there. That is how "sub/local.h" is found without an include path for it.
    EXPECT_EQ(input.wrapper_name, tree.str("virtual_wrapper.h"));
    EXPECT_EQ(as_vector(input.arguments),
              (std::vector<std::string>{"-I", tree.str("inc"), "-I/usr/include"}));

    // A name with a directory part is found below the base directory, where
    // the wrapper is.
    ASSERT_EQ(prepare_c_header("sub/local.h", config, input), std::nullopt);
    EXPECT_EQ(input.header_path, tree.str("sub/local.h"));

    // Not in our directories: left to libclang's search of the system ones.
    ASSERT_EQ(prepare_c_header("stddef.h", config, input), std::nullopt);
    // An empty path says that nothing was read ahead. The call before left tree.str("sub/local.h")
    // in this field, so a value carried over would show up here.
    EXPECT_EQ(input.header_path, "");
    EXPECT_EQ(input.wrapper_text, "#include <stddef.h>\n");
}

// ---- Headers refused before libclang sees them --------------------------------

TEST(CImportRefusals, HeaderNamesThatCouldBreakTheIncludeLineAreRefused) {
    // The name with a NUL is built with an explicit length of 4 (a, NUL, dot, h). Built from the
    // literal alone, the string would stop after "a" and be an ordinary name. The name with
    // "#define" shows what a line break could do: it would end the include line and put a
    // directive of its own into the wrapper.
    const std::string names[] = {
        "a\".h", "a'.h", "<a.h", "a>.h", std::string("a\r.h"), "a\n#define X 1\n.h", std::string("a\0.h", 4),
    };
    for (const std::string& name : names) {
        CImporter importer;
        EXPECT_FALSE(importer.import_header_by_name(name, {}));
        // The loop makes a new importer for each name, so a count of one means that this name gave
        // exactly one fault. The assertion also guards the index below, which would read past the
        // end of an empty list.
        ASSERT_EQ(importer.faults().size(), 1u);
        EXPECT_EQ(importer.faults()[0], "C header name '" + printable_header_name(name) +
                                            "' contains a quote, an angle bracket, a line break or a NUL character");
    }
    // The length of 5 counts a, line feed, carriage return, NUL and the byte 1. The first three
    // control characters have short escapes and the last falls back to two hexadecimal digits, so
    // a message made from such a name stays on one line and is not cut at the NUL.
    EXPECT_EQ(printable_header_name(std::string("a\n\r\0\x01", 5)), "a\\n\\r\\0\\x01");
}

// The kind of file has to be settled before its contents are read. Opening a pipe for reading
// blocks until somebody writes to it, and /dev/zero has no end, so either would hang the importer
// if it were simply read.
TEST(CImportRefusals, OnlyRegularFilesWithinTheBoundReachLibclang) {
    zk_test::TempTree tree;
    const std::string fifo = tree.str("pipe.h");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    tree.dir("folder.h");
    const std::string big = tree.file("big.h");
    // The file is made one byte larger than the bound by changing its size, without writing that
    // many bytes. At exactly kMaxCHeaderSize the test would be asking about the other side of the
    // limit.
    std::filesystem::resize_file(big, kMaxCHeaderSize + 1);
    // Creating this file is the way to get the folder inc. The file is then removed, because
    // create_symlink fails on a path that already exists.
    tree.file("inc/pipe_link.h");
    std::filesystem::remove(tree.str("inc/pipe_link.h"));
    std::filesystem::create_symlink(fifo, tree.str("inc/pipe_link.h"));

    struct Case {
        std::string header;
        std::string message;
    };
    // The messages repeat the header as it was asked for, not as it was found: "pipe_link.h" and
    // "./pipe.h" appear without the folder they were resolved in. Both lead to the same pipe, one
    // through an include directory and a link, the other through the base directory.
    const Case cases[] = {
        {fifo, "C header '" + fifo + "' is not a regular file"},
        {"/dev/zero", "C header '/dev/zero' is not a regular file"},
        {tree.str("folder.h"), "C header '" + tree.str("folder.h") + "' is not a regular file"},
        {big, "C header '" + big + "' is larger than 8 MB"},
        // Found through an include directory, behind a symbolic link.
        {"pipe_link.h", "C header 'pipe_link.h' is not a regular file"},
        // Relative to the base directory, not to the working directory.
        {"./pipe.h", "C header './pipe.h' is not a regular file"},
    };
    for (const Case& c : cases) {
        CImportConfig config;
        config.include_paths = list({"inc"});
        config.base_directory = tree.str();
        CImporter importer;
        EXPECT_FALSE(importer.import_header_by_name(c.header, config)) << c.header;
        ASSERT_EQ(importer.faults().size(), 1u) << c.header;
        EXPECT_EQ(importer.faults()[0], c.message);
    }
}

// Texts that would exhaust libclang's stack while it parses or evaluates
// them, next to texts of the same look that real headers hold.
TEST(CImportRefusals, ExpressionsThatWouldExhaustLibclangAreWeighedWithTheirMacros) {
    // Appends the piece the given number of times with nothing in between. Blanks therefore belong
    // in the piece: "- " gives 600 separate minus signs, where "-" would give pairs that read as
    // the decrement operator.
    auto repeat = [](std::string_view piece, size_t times) {
        std::string text;
        for (size_t i = 0; i < times; ++i) text += piece;
        return text;
    };
    // Writes A1 to A<levels>, each made from the one before. In `step`, {0} is the new level and
    // {1} the previous one, and a pair of A{1} doubles the size: A20 stands for 2^20 = 1,048,576
    // ones with 1,048,575 plus signs between them, from about twenty short lines. With `used`
    // false the chain is defined but no expression names it.
    auto doubling = [](const char* step, size_t levels, bool used) {
        std::string text = "#define F(x) (x+x)\n#define A0 1\n";
        // The step arrives as a parameter, so fmt cannot check it at compile time and has to be
        // told so with fmt::runtime. A step with a malformed placeholder throws when the test
        // runs.
        for (size_t i = 1; i <= levels; ++i) text += fmt::format(fmt::runtime(step), i, i - 1);
        if (used) text += fmt::format("int used = A{};\n", levels);
        return text;
    };
    struct Case {
        const char* what;
        std::string text;
        bool refused;
    };
    // The cases come in pairs that look alike and differ in whether anything is expanded. 100000
    // plus signs in the body of a macro nobody uses are accepted, while 20000 in an initializer
    // are refused. A doubling chain of 40 levels passes unused, and one of 20 levels is refused
    // once `used` names it. The 5000 commas of the flat initializer and the 2000 declarations from
    // MAKE show that length by itself does not count, only what gathers in one expression.
    const Case cases[] = {
        {"prototypes and flat initializers",
         "int f(int a, char **b, ...);\nstatic const int t[] = {" + repeat("1, ", 5000) + "1};\n", false},
        {"many macros that each make a declaration",
         "#define MAKE(n) int n(void); static int n##_x = 1 + 2 + 3;\n" + repeat("MAKE(a) ", 2000), false},
        {"a long operator chain unused in a definition", "#define SUM " + repeat("1+", 100000) + "1\n", false},
        {"a doubling chain never used", doubling("#define A{0} A{1}+A{1}\n", 40, false), false},
        {"nested calls of a macro that repeats its parameter",
         "#define MAX(a, b) ((a) > (b) ? (a) : (b))\nint m = MAX(1, MAX(2, MAX(3, 4)));\n", false},
        {"a long operator chain", "int x = " + repeat("1+", 20000) + "1;\n", true},
        {"a long prefix chain", "int x = " + repeat("- ", 600) + "1;\n", true},
        {"a long cast chain", "int x = " + repeat("(int)", 600) + "1;\n", true},
        {"a long chain of stars", "int " + repeat("*", 10000) + " p;\n", true},
        {"a doubling chain used", doubling("#define A{0} A{1}+A{1}\n", 20, true), true},
        {"a doubling chain through a function-like macro", doubling("#define A{0} F(A{1})\n", 20, true), true},
        {"a long operator chain in a condition", "#if " + repeat("1+", 20000) + "1\n#endif\n", true},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> fault = check_c_header_text("h.h", c.text);
        // Whether there is a fault at all is compared first, and the text below is looked at only
        // when there is one, because reading an empty optional is not allowed.
        EXPECT_EQ(fault.has_value(), c.refused) << c.what;
        if (fault) {
            EXPECT_EQ(*fault,
                      "C header 'h.h' is not read: an expression holds more than 512 operators once its macros are "
                      "expanded");
        }
    }
    // Real headers pass, with room to spare.
    for (const char* header : {"/usr/include/stdio.h", "/usr/include/stdlib.h", "/usr/include/x86_64-linux-gnu/bits/byteswap.h",
                               "/usr/include/sqlite3.h", "/usr/include/zlib.h", "/usr/include/python3.11/Python.h"}) {
        std::string text;
        // The headers differ from host to host, so one that cannot be read is skipped and does not
        // fail the test. On a machine with none of them this loop checks nothing.
        if (io::read_regular_file(header, text, nullptr) != io::ReadStatus::ok) continue;
        // Half the bound is asked for and not the bound itself, so a change to the weighing that
        // brings ordinary headers close to refusal fails here before users meet it.
        EXPECT_LT(c_expression_weight(text), kMaxCExpressionOperators / 2) << header;
    }
}

// The files a header includes are weighed with it, found where the compiler
// will find them, each read once.
TEST(CImportRefusals, IncludedFilesAreFoundAsTheCompilerFindsThemAndWeighedInPlace) {
    // Writes the definitions A<from> to A<to>, each naming the one before twice. A0 is written
    // only when `from` is 0, so chain(0, 6) and chain(7, 12) together give the same macros as
    // chain(0, 12) and can be put into two files.
    auto chain = [](size_t from, size_t to) {
        std::string text = from == 0 ? "#define A0 1\n" : "";
        // The loop starts at 1 at the lowest. For i = 0 the unsigned i - 1 would wrap round to the
        // largest size_t and name a macro that does not exist.
        for (size_t i = std::max<size_t>(from, 1); i <= to; ++i) text += fmt::format("#define A{} A{}+A{}\n", i, i - 1, i - 1);
        return text;
    };
    // Twelve doublings make A12 stand for 2^12 = 4096 ones, so 4095 plus signs reach the enum
    // constant, well past the bound of 512 that the fault message names. A case that includes this
    // text is refused exactly when the file was really found and read.
    const std::string heavy = chain(0, 12) + "enum { used = A12 };\n";
    // 299 operators: light alone, too heavy twice over.
    const std::string half = [] {
        std::string terms = "1";
        // The text starts with one term, so 299 rounds give 300 terms and 299 plus signs. Two such
        // files joined by the plus in the header make 299 + 1 + 299 = 599 operators in a single
        // expression, which is seen only if the expression is followed from one file into the
        // next.
        for (int i = 0; i < 299; ++i) terms += "+1";
        return terms + "\n";
    }();
    // `refused` says whether the weight passes the bound, and `read` lists the files in the order
    // they were opened, named relative to the tree. The two catch different mistakes: the right
    // file may be found and wrongly weighed, or a light file of the same name may be read in its
    // place.
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;  // the first is the header
        std::vector<std::string> include_dirs;
        bool refused;
        std::vector<std::string> read;  // the files read besides the header, in order
    };
    // Where two files share a name, one is light and the other heavy, so the outcome tells which
    // was picked. With "x.h" both beside the header and in inc, the quoted form takes the light
    // one beside it and the bracketed form the heavy one in inc. In the include_next case the
    // search resumes after the folder one, where the including file lies; starting over would find
    // one/x.h again. The entry "inc/dir.h/x" exists to make inc/dir.h a directory, which a search
    // that merely asks whether the path exists would take for a header.
    const Case cases[] = {
        {"a quoted include of the header's folder", {{"h.h", "#include \"more.h\"\n"}, {"more.h", heavy}}, {}, true,
         {"more.h"}},
        {"a bracketed include through an include folder",
         {{"h.h", "#include <sub/more.h>\n"}, {"inc/sub/more.h", heavy}}, {"inc"}, true, {"inc/sub/more.h"}},
        {"a chain split over two files, used in the header",
         {{"h.h", "#include \"low.h\"\n#include \"high.h\"\nint used = A12;\n"},
          {"low.h", chain(0, 6)},
          {"high.h", chain(7, 12)}},
         {}, true, {"low.h", "high.h"}},
        {"an include nested two deep", {{"h.h", "#include \"a.h\"\n"}, {"a.h", "#include \"b.h\"\n"}, {"b.h", heavy}},
         {}, true, {"a.h", "b.h"}},
        {"an expression whose halves stand in two files",
         {{"h.h", "int x = \n#include \"half.h\"\n+\n#include \"half2.h\"\n;\n"}, {"half.h", half}, {"half2.h", half}},
         {}, true, {"half.h", "half2.h"}},
        {"a header name given by a macro",
         {{"h.h", "#define NAME \"more.h\"\n#define INDIRECT NAME\n#include INDIRECT\n"}, {"more.h", heavy}}, {}, true,
         {"more.h"}},
        {"a quoted name is found in the including file's folder before the include folders",
         {{"h.h", "#include \"x.h\"\n"}, {"x.h", "int x;\n"}, {"inc/x.h", heavy}}, {"inc"}, false, {"x.h"}},
        {"a bracketed name is not looked for in the including file's folder",
         {{"h.h", "#include <x.h>\n"}, {"x.h", "int x;\n"}, {"inc/x.h", heavy}}, {"inc"}, true, {"inc/x.h"}},
        {"include_next goes on after the folder of the including file",
         {{"h.h", "#include <x.h>\n"}, {"one/x.h", "#include_next <x.h>\n"}, {"two/x.h", heavy}}, {"one", "two"}, true,
         {"one/x.h", "two/x.h"}},
        {"files including each other are read once",
         {{"h.h", "#pragma once\n#include \"a.h\"\n#include \"h.h\"\n"}, {"a.h", "#include \"h.h\"\n#include \"a.h\"\n"}},
         {}, false, {"a.h"}},
        {"missing files and directories of a header's name are passed over",
         {{"h.h", "#include \"none.h\"\n#include <dir.h>\n#include <also-none.h>\n#include \"ok.h\"\n"},
          {"ok.h", "int ok;\n"},
          {"inc/dir.h/x", ""}},
         {"inc"}, false, {"ok.h"}},
        {"an include in a comment or a string is no include",
         {{"h.h", "/*\n#include \"more.h\"\n*/\nconst char* s = \"\\\n#include \\\"more.h\\\"\";\n"}, {"more.h", heavy}},
         {}, false, {}},
    };
    for (const Case& c : cases) {
        // A tree for each case keeps the files of one case from being found by another, as several
        // cases use the names h.h, more.h and x.h with different contents.
        zk_test::TempTree tree;
        for (const auto& [name, text] : c.files) tree.file(name, text);
        array<std::string> include_dirs;
        for (const std::string& dir : c.include_dirs) include_dirs.add(tree.str(dir));
        const std::string header = tree.str(c.files[0].first);
        // The header's text is passed in, and its path serves to find quoted includes in its
        // folder. That is why the header itself is missing from scan.files, even in the case where
        // a.h includes h.h back.
        const CHeaderScan scan =
            scan_c_header_files(header, c.files[0].second, c_include_search_dirs(include_dirs));
        EXPECT_EQ(scan.weight > kMaxCExpressionOperators, c.refused) << c.what;
        std::vector<std::string> read;
        // The scan gives full paths and the root of the tree changes from run to run, so the root
        // is taken off before comparing.
        for (const std::string& file : scan.files) read.push_back(std::filesystem::relative(file, tree.root()).string());
        EXPECT_EQ(read, c.read) << c.what;
    }
    // Real headers with all they include pass, with room to spare.
    for (const auto& [header, dir] : {std::pair{"/usr/include/sqlite3.h", ""},
                                      std::pair{"/usr/include/python3.11/Python.h", "/usr/include/python3.11"}}) {
        std::string text;
        if (io::read_regular_file(header, text, nullptr) != io::ReadStatus::ok) continue;
        array<std::string> include_dirs;
        if (*dir != 0) include_dirs.add(dir);
        const CHeaderScan scan = scan_c_header_files(header, text, c_include_search_dirs(include_dirs));
        // A low weight would prove nothing if no include had been followed. This makes sure that
        // files besides the header were opened before the weight is judged.
        EXPECT_FALSE(scan.files.empty()) << header;
        EXPECT_LT(scan.weight, kMaxCExpressionOperators / 2) << header;
    }
}

// Past the bound on files the scan reads no further, and says nothing.
TEST(CImportRefusals, TheIncludeScanStopsAtItsBoundOnFiles) {
    zk_test::TempTree tree;
    // The files form a line, f0.h including f1.h and so on, with five more steps than the scan
    // will take. The last one, f<length>.h, holds the only heavy expression: 2000 minus signs,
    // which are 1000 operators even when read in pairs as decrements.
    const size_t length = kMaxCScanFiles + 5;
    for (size_t i = 0; i < length; ++i) tree.file(fmt::format("f{}.h", i), fmt::format("#include \"f{}.h\"\n", i + 1));
    tree.file(fmt::format("f{}.h", length), "int x = " + std::string(2000, '-') + "1;\n");
    // No file h.h is written. The scan gets its text directly and uses the path for the folder in
    // which "f0.h" is looked for.
    const CHeaderScan scan = scan_c_header_files(tree.str("h.h"), "#include \"f0.h\"\n", c_include_search_dirs({}));
    // Exactly the bound is expected, so the scan neither stops early nor opens one file more. The
    // weight then stays low because the heavy file was never reached, which is the intended
    // outcome: the bound ends the reading without being a fault.
    EXPECT_EQ(scan.files.size(), kMaxCScanFiles);
    EXPECT_LE(scan.weight, kMaxCExpressionOperators);
}

// What libclang searches on its own: its built-in headers' folder among the
// system ones, each of them once, after the folders it is given.
TEST(CImportInput, IncludeSearchPutsTheGivenFoldersBeforeTheSystemOnes) {
    const array<std::string>& system = c_system_include_dirs();
    // last() below needs at least one entry, so an empty list has to end the test here.
    ASSERT_FALSE(system.empty());
    EXPECT_EQ(system.last(), "/usr/include");
    // The folder is looked for by a file it must hold, since its path depends on the installed
    // compiler.
    EXPECT_TRUE(std::any_of(system.begin(), system.end(), [](const std::string& dir) {
        return path_exists(std::filesystem::path(dir) / "stddef.h");
    }));
    // "/usr/include" is given twice, once with a trailing slash, and shows up neither before nor
    // after "/a" and "/b" but just at its system place at the end. "/b/" loses its slash, so
    // spellings of the same folder compare equal. Putting a system folder in front because
    // somebody named it would change which of two equally named headers is found.
    std::vector<std::string> expected{"/a", "/b"};
    expected.insert(expected.end(), system.begin(), system.end());
    EXPECT_EQ(as_vector(c_include_search_dirs(list({"/a", "/usr/include", "/b/", "/usr/include/"}))), expected);
}

// Through the importer: the import names the header it was asked for.
TEST(CImportRefusals, AHeaderIncludingAHeavyFileIsRefusedOnItsOwnName) {
    zk_test::TempTree tree;
    std::string chain = "#define A0 1\n";
    // As in the scan tests, twelve doublings turn A12 into 4096 terms, far beyond the bound. top.h
    // contains nothing but the include, so a refusal can come only from what inc/deep.h adds to
    // it, and the fault must still name "./top.h", the header the caller knows.
    for (int i = 1; i <= 12; ++i) chain += fmt::format("#define A{} A{}+A{}\n", i, i - 1, i - 1);
    tree.file("inc/deep.h", chain + "int deep = A12;\n");
    tree.file("top.h", "#include <deep.h>\n");
    CImportConfig config;
    config.base_directory = tree.str();
    config.include_paths = list({"inc"});
    CImporter importer;
    EXPECT_FALSE(importer.import_header_by_name("./top.h", config));
    EXPECT_EQ(as_vector(importer.faults()),
              std::vector<std::string>{"C header './top.h' is not read: an expression holds more than 512 operators "
                                       "once its macros are expanded"});
}

TEST(CImportRefusals, ADeclarationWhoseTypeNestsTooDeeplyIsLeftOutWithAFault) {
    zk_test::TempTree tree;
    // Each typedef adds one level; no single line holds more than one star.
    std::string text = "typedef int *deep0;\n";
    // deep0 is one pointer to int, so deep<i> has i + 1 pointers once its typedefs are resolved.
    // deep63 has 64 and is the last one kept; deep64 has 65 and is the first one left out.
    for (int i = 1; i <= 100; ++i) text += fmt::format("typedef deep{} *deep{};\n", i - 1, i);
    // The deep type is put in the three places where a declaration can carry one: a return type, a
    // parameter and a struct field. deep60, with 61 pointers, shows that a function using a long
    // chain below the limit is still read.
    text += "deep100 too_deep_fn(void);\nvoid too_deep_param(deep100 p);\nstruct too_deep_s { deep100 f; };\n";
    text += "deep60 shallow_fn(void);\n";
    tree.file("deep.h", text);
    CImportConfig config;
    // The patterns keep the list of faults short. "deep6?" selects deep60 to deep69, which lie on
    // both sides of the limit, and "deep100" the far end. Without them each typedef from deep64 on
    // would give a fault of its own.
    config.symbols = list({"too_deep_*", "shallow_*", "deep6?", "deep100"});
    config.include_paths = list({tree.str().c_str()});
    CImporter importer;
    // The import succeeds although it reports faults: a declaration that nests too deeply costs
    // that declaration and not the header. This differs from the refusals above, where false is
    // returned and nothing is read.
    ASSERT_TRUE(importer.import_header_by_name("deep.h", config));
    ASSERT_EQ(importer.functions().size(), 1u);
    EXPECT_EQ(importer.functions()[0].name, "shallow_fn");
    // One field that is too deep removes the whole struct. A record without that field would
    // describe a layout the C code does not have.
    EXPECT_TRUE(importer.structs().empty());
    std::vector<std::string> typedefs;
    for (const CTypedef& record : importer.typedefs()) typedefs.push_back(record.name);
    EXPECT_EQ(typedefs, (std::vector<std::string>{"deep60", "deep61", "deep62", "deep63"}));
    EXPECT_EQ(as_vector(importer.faults()),
              (std::vector<std::string>{
                  "C declaration 'deep64' is not read: its type nests more than 64 levels",
                  "C declaration 'deep65' is not read: its type nests more than 64 levels",
                  "C declaration 'deep66' is not read: its type nests more than 64 levels",
                  "C declaration 'deep67' is not read: its type nests more than 64 levels",
                  "C declaration 'deep68' is not read: its type nests more than 64 levels",
                  "C declaration 'deep69' is not read: its type nests more than 64 levels",
                  "C declaration 'deep100' is not read: its type nests more than 64 levels",
                  "C declaration 'too_deep_fn' is not read: its type nests more than 64 levels",
                  "C declaration 'too_deep_param' is not read: its type nests more than 64 levels",
                  "C declaration 'too_deep_s' is not read: its type nests more than 64 levels",
              }));
}

// ---- What libclang reads ------------------------------------------------------

class CImportReading : public ::testing::Test {
protected:
    // The symbols are the name patterns, and an empty list means that no name is filtered out. The
    // include path points at the test data, so a bare "shapes.h" is found there.
    CImportConfig config_for(std::initializer_list<const char*> symbols) {
        CImportConfig config;
        config.symbols = list(symbols);
        config.include_paths = list({kData.c_str()});
        return config;
    }
    // GoogleTest makes a new fixture object for each test, so an importer starts empty. Within one
    // test its records add up over several imports.
    CImporter importer;
};

TEST_F(CImportReading, FunctionsKeepCanonicalTypesParameterNamesAndVariadicFlags) {
    ASSERT_TRUE(importer.import_header_by_name("shapes.h", config_for({"shapes_*"})));
    const array<CFunction>& fns = importer.functions();
    // The size is asserted and not merely expected, because the lines below index the list up to
    // 4. The indexes follow the order of the declarations in shapes.h, so moving a function there
    // changes what they refer to.
    ASSERT_EQ(fns.size(), 5u);
    EXPECT_EQ(fns[0].name, "shapes_add");
    EXPECT_EQ(fns[0].return_type, "int");
    ASSERT_EQ(fns[0].params.size(), 2u);
    // A parameter is a pair of type first and name second. One declared without a name has an
    // empty second part, as the first parameter of fns[1] does.
    EXPECT_EQ(fns[0].params[0], (std::pair<std::string, std::string>{"int", "a"}));
    EXPECT_FALSE(fns[0].is_variadic);
    EXPECT_EQ(fns[1].params[0], (std::pair<std::string, std::string>{"double", ""}));
    EXPECT_EQ(fns[1].params[1], (std::pair<std::string, std::string>{"float", "factor"}));
    EXPECT_EQ(fns[2].name, "shapes_log");
    EXPECT_TRUE(fns[2].is_variadic);
    EXPECT_EQ(fns[2].params[0].first, "const char *");
    // Typedef names are gone from canonical spellings.
    EXPECT_EQ(fns[3].return_type, "unsigned long");
    EXPECT_EQ(fns[3].params[0].first, "const struct shapes_point *");
    EXPECT_TRUE(fns[4].params.empty());
}

TEST_F(CImportReading, ConstantsMacrosTypedefsAndStructsAreCollectedInOrder) {
    // Patterns are case-sensitive, so the macros and enum constants need the upper-case pattern
    // next to the lower-case one.
    ASSERT_TRUE(importer.import_header_by_name("shapes.h", config_for({"shapes_*", "SHAPES_*"})));

    std::vector<std::pair<std::string, int64_t>> constants;
    for (const CEnumConstant& c : importer.enum_constants()) constants.emplace_back(c.name, c.value);
    EXPECT_EQ(constants, (std::vector<std::pair<std::string, int64_t>>{
                             {"SHAPES_RED", 0}, {"SHAPES_GREEN", 5}, {"SHAPES_BLUE", 6}}));

    std::vector<std::pair<std::string, std::string>> macros;
    // A macro's value is its tokens with a blank between each two, not its text in the header: a
    // negative number is the two tokens "- 1". For a function-like macro the parameter list comes
    // first, as in SHAPES_SQUARE. Code that reads these values has to expect that spacing, which
    // is why read_macro_integer is tested on "( 1 + 2 )" and "- 1".
    for (const CMacro& m : importer.macros()) macros.emplace_back(m.name, m.value);
    // The include guard and the flag macro have no value and are left out.
    EXPECT_EQ(macros, (std::vector<std::pair<std::string, std::string>>{
                          {"SHAPES_VERSION", "3"},
                          {"SHAPES_MASK", "0xFFul"},
                          {"SHAPES_BIG", "5ll"},
                          {"SHAPES_SMALL", "7u"},
                          {"SHAPES_FIRST", "4 + 5"},
                          {"SHAPES_SUM", "( 1 + 2 )"},
                          {"SHAPES_NEGATIVE", "- 1"},
                          {"SHAPES_SQUARE", "( x ) ( ( x ) * ( x ) )"},
                      }));

    std::vector<std::pair<std::string, std::string>> typedefs;
    for (const CTypedef& t : importer.typedefs()) typedefs.emplace_back(t.name, t.underlying_type);
    EXPECT_EQ(typedefs, (std::vector<std::pair<std::string, std::string>>{
                            {"shapes_id", "unsigned int"}, {"shapes_point_t", "struct shapes_point"}}));

    // Every declaration of the struct is a record: the one the typedef
    // names, the forward declaration, then the definition with its fields.
    const array<CStruct>& structs = importer.structs();
    // A consumer cannot take the first record of a name, as the fields may come in a later one.
    // create_native_module is tested below with just such a pair, an empty record followed by a
    // full one.
    ASSERT_EQ(structs.size(), 3u);
    for (const CStruct& record : structs) EXPECT_EQ(record.name, "shapes_point");
    EXPECT_TRUE(structs[0].fields.empty());
    EXPECT_TRUE(structs[1].fields.empty());
    ASSERT_EQ(structs[2].fields.size(), 3u);
    EXPECT_EQ(structs[2].fields[2].name, "label");
    EXPECT_EQ(structs[2].fields[2].type, "const char *");
}

TEST_F(CImportReading, WithoutPatternsEverythingReachableIsReadButNoBuiltInMacro) {
    ASSERT_TRUE(importer.import_header_by_name("shapes.h", config_for({})));
    bool has_size_t = false;
    for (const CTypedef& t : importer.typedefs()) has_size_t |= t.name == "size_t";
    EXPECT_TRUE(has_size_t);  // from <stddef.h>, which the header includes
    // An empty pattern list lets through whatever the header reaches, so the macros the compiler
    // defines before the first line of the header must be kept out by other means than the name
    // filter.
    for (const CMacro& m : importer.macros()) {
        EXPECT_NE(m.name, "__STDC_VERSION__");
        EXPECT_NE(m.name, "__INT_MAX__");
    }
}

TEST_F(CImportReading, UnnamedStructsAreNoRecordsButATypedefNamesOne) {
    zk_test::TempTree tree;
    // The first struct has no tag and is known through its typedef alone. The second has a tag and
    // holds a struct without one, whose type has no name to export although the field `inner`
    // does.
    tree.file("anon.h", "typedef struct { int x; } Point;\nstruct outer { struct { int y; } inner; };\n");
    CImportConfig config = config_for({});
    config.include_paths.add(tree.str());
    ASSERT_TRUE(importer.import_header_by_name("anon.h", config));
    std::vector<std::string> names;
    for (const CStruct& record : importer.structs()) names.push_back(record.name);
    // libclang spells an unnamed struct "struct (unnamed at ...)": no name.
    EXPECT_EQ(names, (std::vector<std::string>{"Point", "Point", "outer"}));
    // Leaving out the record of the unnamed struct does not take the field away: outer still lists
    // `inner`, so its field count matches the C definition.
    ASSERT_EQ(importer.structs()[2].fields.size(), 1u);
    EXPECT_EQ(importer.structs()[2].fields[0].name, "inner");
}

TEST_F(CImportReading, TwoHeadersAccumulateInImportOrder) {
    zk_test::TempTree tree;
    tree.file("second.h", "int second_fn(void);\n#define SECOND_VALUE 2\n");
    CImportConfig config = config_for({});
    config.include_paths.add(tree.str());
    // Patterns belong to a single call. This import is narrowed to shapes_add and the next one has
    // no patterns, yet the records of the first remain and stay in front of those of the second.
    ASSERT_TRUE(importer.import_header_by_name("shapes.h", config_for({"shapes_add"})));
    ASSERT_TRUE(importer.import_header_by_name("second.h", config));
    ASSERT_GE(importer.functions().size(), 2u);
    EXPECT_EQ(importer.functions()[0].name, "shapes_add");
    EXPECT_EQ(importer.functions()[1].name, "second_fn");
}

TEST_F(CImportReading, SystemHeadersAreRead) {
    // The patterns name printf before fopen, but the records come back as fopen and then printf:
    // the order is that of the declarations in the header and not that of the patterns.
    ASSERT_TRUE(importer.import_header_by_name("stdio.h", config_for({"printf", "fopen", "EOF"})));
    ASSERT_EQ(importer.functions().size(), 2u);
    EXPECT_EQ(importer.functions()[0].name, "fopen");
    EXPECT_EQ(importer.functions()[1].name, "printf");
    EXPECT_TRUE(importer.functions()[1].is_variadic);
    ASSERT_EQ(importer.macros().size(), 1u);
    EXPECT_EQ(importer.macros()[0].value, "( - 1 )");

    // A second importer is needed because records accumulate; with the first one the lists would
    // still begin with what stdio.h gave.
    CImporter ints;
    ASSERT_TRUE(ints.import_header_by_name("stdint.h", config_for({"int32_t", "uint64_t", "UINT8_MAX"})));
    std::vector<std::pair<std::string, std::string>> typedefs;
    for (const CTypedef& t : ints.typedefs()) typedefs.emplace_back(t.name, t.underlying_type);
    // The typedefs are followed to the built-in type at the end and not to the intermediate names
    // the C library uses. That uint64_t ends at unsigned long holds where long has 64 bits, as on
    // 64-bit Linux.
    EXPECT_EQ(typedefs, (std::vector<std::pair<std::string, std::string>>{{"int32_t", "int"},
                                                                           {"uint64_t", "unsigned long"}}));
    ASSERT_EQ(ints.macros().size(), 1u);
    EXPECT_EQ(ints.macros()[0].value, "( 255 )");
}

TEST_F(CImportReading, AHeaderWithErrorsStillGivesWhatWasRead) {
    zk_test::TempTree tree;
    // Two different mistakes surround one good declaration: an include that names no file before
    // it, and a declaration that does not parse after it. `fine` has to survive both.
    tree.file("broken.h", "#include \"missing.h\"\nint fine(void);\nint broken(;\n");
    CImportConfig config = config_for({});
    config.include_paths.add(tree.str());
    ASSERT_TRUE(importer.import_header_by_name("broken.h", config));
    ASSERT_FALSE(importer.functions().empty());
    EXPECT_EQ(importer.functions()[0].name, "fine");
    // Errors from libclang are gathered in error(), while faults() is for what the importer itself
    // refuses or leaves out. A header with a syntax error therefore gives a text in the first, an
    // empty list in the second, and still returns true.
    EXPECT_NE(importer.error().find("Parse errors in header:\n"), std::string::npos);
    EXPECT_TRUE(importer.faults().empty());
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// ---- Native modules ----------------------------------------------------------

class NativeModules : public ::testing::Test {
protected:
    NativeModules() {
        ctx->root_path = kRoot;
        analyzer.build_runtime();
    }

    // The pointer depth of `type` and the type under the pointers; the void
    // pointer is a system type of its own and counts as a base.
    std::pair<int, ZelType*> unwrap(ZelType* type) const {
        // Peels off one pointer per round and stops at the first type that is not one, at a
        // pointer without an element, or at null. "const char *const *" gives depth 2 over byte_.
        // "struct point *" gives depth 1 over void_ptr, because the comparison with t.void_ptr
        // ends the walk there before its kind is looked at.
        int depth = 0;
        while (type && type != t.void_ptr && type->kind == TypeKind::Pointer && type->data.pointer->elem) {
            type = type->data.pointer->elem;
            ++depth;
        }
        return {depth, type};
    }

    // Returns the first export of that name, or null when there is none.
    ast::Node* exported(ast::Module* module, const std::string& name) {
        for (ast::Node* decl : module->exports) {
            if (decl->name == name) return decl;
        }
        return nullptr;
    }

    // These three members are initialised in the order they are declared, each from the one
    // before, so they must not be rearranged. `t` is a reference and no copy: it is bound before
    // the constructor's body runs build_runtime, and shows the system types as they are at the
    // time of use.
    Analyzer analyzer;
    CompilationContext* ctx = analyzer.get_context();
    const SystemTypes& t = ctx->resolve_ctx.system_types;
};

TEST_F(NativeModules, CTypeSpellingsMapToZelTypes) {
    // The base is a pointer to a member of SystemTypes and is applied to `t` only when the row is
    // checked, so the table names a field without needing its value. Comparing the base by address
    // works because system types are shared objects.
    struct Case {
        const char* spelling;
        int pointers;
        ZelType* SystemTypes::*base;
    };
    // Qualifiers such as const, volatile and restrict are dropped wherever they stand. char
    // becomes byte_ but unsigned char becomes uint8, so the two stay distinct. "void *" is one
    // pointer over void_, which is not the same as void_ptr, the opaque type given for spellings
    // such as an array, a struct or an enum.
    const Case cases[] = {
        {"int", 0, &SystemTypes::int32},
        {"signed int", 0, &SystemTypes::int32},
        {"volatile unsigned int", 0, &SystemTypes::uint32},
        {"long long", 0, &SystemTypes::int64},
        {"size_t", 0, &SystemTypes::uint64},
        {"unsigned long", 0, &SystemTypes::uint64},
        {"const char *", 1, &SystemTypes::byte_},
        {"char *restrict", 1, &SystemTypes::byte_},
        {"unsigned char **", 2, &SystemTypes::uint8},
        {"const char *const *", 2, &SystemTypes::byte_},
        {"double", 0, &SystemTypes::float64},
        {"float", 0, &SystemTypes::float_},
        {"void", 0, &SystemTypes::void_},
        {"void *", 1, &SystemTypes::void_},
        {"_Bool", 0, &SystemTypes::void_ptr},
        {"short", 0, &SystemTypes::void_ptr},
        {"int[4]", 0, &SystemTypes::void_ptr},
        {"struct point", 0, &SystemTypes::void_ptr},
        {"struct point *", 1, &SystemTypes::void_ptr},
        {"enum color", 0, &SystemTypes::void_ptr},
        // A function pointer keeps its star; the function type is opaque.
        {"int (*)(int, char)", 1, &SystemTypes::void_ptr},
    };
    for (const Case& c : cases) {
        // A result cannot be compared as a whole, since two calls with the same pointer spelling
        // give two objects. Taking it apart into depth and base leaves only parts that can be
        // compared.
        auto [depth, base] = unwrap(parse_c_type(ctx, c.spelling));
        EXPECT_EQ(depth, c.pointers) << c.spelling;
        EXPECT_EQ(base, t.*(c.base)) << c.spelling;
    }
    // Pointer types are new on every call.
    EXPECT_NE(parse_c_type(ctx, "char *"), parse_c_type(ctx, "char *"));
}

TEST(CImportMacros, IntegerValuesWithSuffixesAndBases) {
    using Status = CMacroInteger::Status;
    // `bits` is unsigned, so it can hold the full 64-bit range: 18446744073709551615 is accepted
    // as UINT64_MAX and the next number up is out of range.
    struct Case {
        const char* value;
        Status status;
        bool is_long;
        bool is_unsigned;
        uint64_t bits;
    };
    // The suffix letters may come in either order and either case, and both l and ll set is_long.
    // A leading 0x means hexadecimal and a leading 0 octal, so "010" is 8. Letters that are no
    // suffix, as in "12abc", make the value no integer at all, and the digits before them are not
    // used.
    const Case cases[] = {
        {"3", Status::ok, false, false, 3},
        {"0xFFul", Status::ok, true, true, 255},
        {"0xffLU", Status::ok, true, true, 255},
        {"5ll", Status::ok, true, false, 5},
        {"7u", Status::ok, false, true, 7},
        {"9L", Status::ok, true, false, 9},
        {"010", Status::ok, false, false, 8},
        {"4 + 5", Status::ok, false, false, 4},
        {"18446744073709551615ull", Status::ok, true, true, UINT64_MAX},
        {"( 1 + 2 )", Status::not_integer, false, false, 0},
        {"- 1", Status::not_integer, false, false, 0},
        {"1.5", Status::not_integer, false, false, 0},
        {"12abc", Status::not_integer, false, false, 0},
        {"\"text\"", Status::not_integer, false, false, 0},
        {"OTHER_MACRO", Status::not_integer, false, false, 0},
        // Past the 64-bit range: refused, not saturated.
        {"99999999999999999999", Status::out_of_range, false, false, 0},
        {"18446744073709551616ull", Status::out_of_range, true, true, 0},
    };
    for (const Case& c : cases) {
        const CMacroInteger number = read_macro_integer(c.value);
        EXPECT_EQ(number.status, c.status) << c.value;
        // The flags and bits are compared only for a value that was read. In the other rows those
        // columns are placeholders, so nothing should be concluded from them about what the
        // function leaves there.
        if (c.status != Status::ok) continue;
        EXPECT_EQ(number.is_long, c.is_long) << c.value;
        EXPECT_EQ(number.is_unsigned, c.is_unsigned) << c.value;
        EXPECT_EQ(number.bits, c.bits) << c.value;
    }
}

TEST_F(NativeModules, RecordsBecomeExportedDeclarationsWithTheirTypes) {
    // The records are written by hand, so this test needs neither libclang nor a header and can
    // combine clashes freely: two functions called area, a macro and a constant called RED, a
    // typedef and a struct called shape. In each clash the one handled first keeps the name, in
    // the order functions, constants, macros, structs, typedefs.
    array<CFunction> functions;
    functions.add(CFunction{"area", "double", {{"struct shape *", ""}, {"int", "scale"}}, false});
    functions.add(CFunction{"area", "int", {}, false});  // a second one of the name is left out
    functions.add(CFunction{"say", "int", {{"const char *", "format"}}, true});
    array<CEnumConstant> constants;
    constants.add(CEnumConstant{"RED", 4});
    array<CMacro> macros;
    macros.add(CMacro{"MASK", "0xFFul"});
    // SUM and HUGE are both missing from the exports, for different reasons. SUM is no plain
    // integer and is passed over silently. HUGE is one, but does not fit 64 bits, and this is
    // reported in `faults`.
    macros.add(CMacro{"SUM", "( 1 + 2 )"});
    macros.add(CMacro{"HUGE", "99999999999999999999"});
    macros.add(CMacro{"RED", "9"});  // bound already by the enum constant
    array<CStruct> structs;
    structs.add(CStruct{"shape", {}});
    structs.add(CStruct{"shape", {{"sides", "int"}, {"name", "const char *"}}});
    array<CTypedef> typedefs;
    typedefs.add(CTypedef{"shape_t", "struct shape"});
    typedefs.add(CTypedef{"shape", "int"});  // the struct has the name

    array<std::string> faults;
    ast::Module* module = create_native_module(ctx, "geo", functions, constants, macros, structs, typedefs, &faults);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->name, "geo");
    EXPECT_EQ(module->path, "<virtual:geo>");
    EXPECT_EQ(module->package->id_path, "<virtual>");
    EXPECT_EQ(as_vector(faults), (std::vector<std::string>{"value of C macro 'HUGE' is out of range for int64"}));

    std::vector<std::string> names;
    for (ast::Node* decl : module->exports) names.push_back(decl->name);
    // This list checks order, omissions and clashes at once: there is one area, no SUM or HUGE,
    // and RED and shape stand once each, at the place of the kind that won the name.
    EXPECT_EQ(names, (std::vector<std::string>{"area", "say", "RED", "MASK", "shape", "shape_t"}));

    // Functions sit in the module's C block.
    ast::Node* block = module->root->data.root->top_level_decls[0];
    ASSERT_EQ(block->type, ast::NodeType::ExternDecl);
    EXPECT_EQ(block->data.extern_decl->type->str, "C");
    // Two members for three function records: the second area was left out of the block too, not
    // merely out of the exports.
    ASSERT_EQ(block->data.extern_decl->members.size(), 2u);

    ast::Node* area = exported(module, "area");
    // The flags are compared as a whole, so a further flag on the declaration would fail the test
    // just as a missing one would.
    EXPECT_EQ(area->data.fn_def->decl_spec->flags, uint32_t{ast::DECL_EXTERN | ast::DECL_EXPORTED});
    ZelTypeFn* fn = area->resolved_type->data.fn;
    EXPECT_EQ(fn->return_type, t.float64);
    EXPECT_TRUE(fn->is_extern);
    ASSERT_EQ(fn->params.size(), 2u);
    // "struct shape *" is a pointer to the opaque type even though this module also exports a
    // struct called shape. C spellings are mapped on their own and are not looked up among the
    // module's declarations.
    EXPECT_EQ(unwrap(fn->params[0]), (std::pair<int, ZelType*>{1, t.void_ptr}));
    const array<ast::Node*>& params = area->data.fn_def->fn_proto->data.fn_proto->params;
    // The record has an empty name here, and the declaration gets "_" in its place.
    EXPECT_EQ(params[0]->name, "_");
    EXPECT_EQ(params[1]->name, "scale");
    ast::Node* say = exported(module, "say");
    EXPECT_TRUE(say->resolved_type->data.fn->is_variadic);
    EXPECT_TRUE(say->data.fn_def->fn_proto->data.fn_proto->is_vararg);

    EXPECT_EQ(exported(module, "RED")->resolved_type, t.int32);
    EXPECT_EQ(exported(module, "RED")->data.var_decl->expr->token->str, "4");
    // The suffix ul in "0xFFul" makes the value both long and unsigned, which selects uint64. The
    // literal is written anew from the number that was read, so its text is the decimal 255 and
    // not the C spelling.
    EXPECT_EQ(exported(module, "MASK")->resolved_type, t.uint64);
    EXPECT_EQ(exported(module, "MASK")->data.var_decl->expr->token->str, "255");

    // The definition's fields, not the forward declaration's empty list.
    ast::Node* shape = exported(module, "shape");
    ASSERT_EQ(shape->type, ast::NodeType::StructDecl);
    ASSERT_EQ(shape->data.struct_decl->members.size(), 2u);
    EXPECT_EQ(shape->data.struct_decl->members[1]->name, "name");
    EXPECT_EQ(unwrap(shape->data.struct_decl->members[1]->resolved_type), (std::pair<int, ZelType*>{1, t.byte_}));
    EXPECT_EQ(exported(module, "shape_t")->resolved_type, t.void_ptr);

    // A second native module has a package of its own.
    ast::Module* other = create_native_module(ctx, "other", {}, {}, {}, {}, {});
    // The packages are compared by address, because the id path is the same "<virtual>" for both
    // and cannot tell them apart.
    EXPECT_NE(other->package, module->package);
    EXPECT_EQ(other->package->id_path, "<virtual>");
}

TEST_F(NativeModules, AHeaderModuleGrowsOnlyByPatternsNotAskedBefore) {
    const array<std::string> dirs = list({kData.c_str()});
    bool created = false;
    ast::Module* module =
        import_c_header_as_module(ctx, "shapes.h", list({"shapes_add"}), dirs, "", &created, nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(created);
    // The module is filed under the header name as it was asked for, which is the key the later
    // calls find it by.
    EXPECT_EQ(*ctx->module_map.get("shapes.h"), module);
    EXPECT_EQ(module->exports.size(), 1u);

    // A repeated request gives back the same module and leaves its exports at one. Reading the
    // header a second time would add shapes_add again.
    EXPECT_EQ(import_c_header_as_module(ctx, "shapes.h", list({"shapes_add"}), dirs, "", &created, nullptr), module);
    EXPECT_FALSE(created);
    EXPECT_EQ(module->exports.size(), 1u);

    // Of the two patterns, shapes_add was asked before, so only SHAPES_VERSION brings something
    // new. It is added behind the existing export, and declarations handed out earlier keep their
    // place. The flag and the fault list may be null when the caller does not want them.
    import_c_header_as_module(ctx, "shapes.h", list({"shapes_add", "SHAPES_VERSION"}), dirs, "", nullptr, nullptr);
    ASSERT_EQ(module->exports.size(), 2u);
    EXPECT_EQ(module->exports[1]->name, "SHAPES_VERSION");

    // No pattern: the module is there, nothing is read.
    import_c_header_as_module(ctx, "other.h", {}, dirs, "", &created, nullptr);
    EXPECT_TRUE(created);
    EXPECT_TRUE((*ctx->module_map.get("other.h"))->exports.empty());
}

// ---- The document road --------------------------------------------------------

class NativeModuleDocuments : public ::testing::Test {
protected:
    NativeModuleDocuments() { ctx->root_path = kRoot; }

    // The document exists only as a buffer: src/main.zs is never written to disk. Its path still
    // matters, because the package.jsonc that applies is the one in the tree's root, a folder
    // above it.
    ast::Module* process(const std::string& text) {
        io::Buffer src = io::Buffer::from_string(text);
        return analyzer.process_document(tree.str("src/main.zs"), &src);
    }

    Analyzer analyzer;
    CompilationContext* ctx = analyzer.get_context();
    zk_test::TempTree tree;
};

TEST_F(NativeModuleDocuments, ConfiguredModulesAreBuiltBeforeTheDocumentImportsThem) {
    std::filesystem::create_directories(tree.str("c"));
    // The header is copied into the tree so that the relative "c" in the configuration can be told
    // apart from the test data folder, where the original lies.
    std::filesystem::copy_file(kData + "/shapes.h", tree.str("c/shapes.h"));
    // The include directory is relative: it is taken from the configuration's
    // directory, whatever the working directory is.
    tree.file("package.jsonc", R"json({"c_interop": {"native_modules": {
        "shapes": {"includes": ["shapes.h"], "symbols": ["shapes_*", "SHAPES_*"], "include_paths": ["c"],
                   "link": ["m"], "pkg_config": "$(touch pwned)"}}}})json");
    ast::Module* module = process(
        "import { shapes_add, SHAPES_VERSION } from \"shapes\";\n"
        "func main() int {\n"
        "    return shapes_add(SHAPES_VERSION, 2);\n"
        "}\n");
    ASSERT_NE(module, nullptr);
    // Reports each error with its text instead of only comparing a count, so a failing run says
    // what went wrong.
    for (const Error& error : module->errors) ADD_FAILURE() << error.message;
    ast::Module** native = ctx->module_map.get("shapes");
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE((*native)->resolved);
    EXPECT_TRUE((*native)->errors.empty());
    // The configuration's pkg_config value is spelled as a shell command that would create this
    // file if it were run in the package's folder. The value is data, and importing the module
    // must not run it.
    EXPECT_FALSE(std::filesystem::exists(tree.str("pwned")));
}

TEST_F(NativeModuleDocuments, AHeaderThatCannotBeUsedIsADiagnosticOfItsModule) {
    // The pipe lies next to package.jsonc, so "./pipe.h" in the configuration reaches it only if
    // it is taken from that folder and not from the working directory.
    ASSERT_EQ(::mkfifo(tree.str("pipe.h").c_str(), 0600), 0);
    tree.file("package.jsonc", R"({"c_interop": {"native_modules": {
        "bad": {"includes": ["./pipe.h", "/dev/zero", "x\"y.h"]}}}})");
    ast::Module* module = process("import { f } from \"bad\";\n");
    ASSERT_NE(module, nullptr);
    // The document has one error, about the name it wanted. The three unusable headers are not
    // repeated there: they are errors of the native module, which is created and registered even
    // though nothing could be read for it.
    ASSERT_EQ(module->errors.size(), 1u);
    EXPECT_EQ(module->errors[0].message, "symbol 'f' not found in module '<virtual:bad>'");
    ast::Module* native = *ctx->module_map.get("bad");
    std::vector<std::string> messages;
    for (const Error& error : native->errors) messages.push_back(error.message);
    // One refused header does not end the work on the rest. The messages stand in the order of the
    // includes list.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "C header './pipe.h' is not a regular file",
                            "C header '/dev/zero' is not a regular file",
                            "C header name 'x\"y.h' contains a quote, an angle bracket, a line break or a NUL "
                            "character",
                        }));
}

}  // namespace
}  // namespace zk

namespace zk {
namespace {

// ---- Headers named by extern blocks --------------------------------------------

class ExternHeaders : public test_support::CheckedDocument {
protected:
    // Checks the document, whose extern blocks import their headers, and
    // keeps the import declarations of its first extern block; what was
    // reported on the document is returned.
    std::vector<std::string> import_headers(const std::string& text) {
        // The headers are imported while the document is checked, so the module and its errors are
        // complete before the tree is searched. The import nodes are kept as plain pointers into
        // that tree and are good only as long as the document's module is.
        check_document(text);
        for (ast::Node* decl : module->root->data.root->top_level_decls) {
            if (decl->type != ast::NodeType::ExternDecl) continue;
            for (ast::Node* import : decl->data.extern_decl->imports) imports.push_back(import);
            // Later extern blocks are passed over. A second call would add to `imports` and not
            // replace it, so index 0 is the first import of the first document checked.
            break;
        }
        std::vector<std::string> messages;
        for (const Error& error : module->errors) messages.push_back(error.message);
        return messages;
    }

    std::vector<ast::Node*> imports;
    zk_test::TempTree tree;
};

TEST_F(ExternHeaders, AHeaderBecomesAResolvedModuleUnderItsNameWithTheListedNames) {
    // tool_stop is declared in the header but matched by neither listed name, so its absence from
    // the exports below shows that the list in braces is used as the patterns. "TOOL_*" shows that
    // a wildcard may stand there.
    const std::string header = tree.file("tool.h", "int tool_run(int level);\nint tool_stop(void);\n#define TOOL_MAX 8\n");
    const std::vector<std::string> reported = import_headers(
        "extern \"C\" {\n    import { tool_run, TOOL_* } from \"" + header + "\";\n    import { x } from \"other\";\n}\n");
    // Only the path that names no header goes on to module lookup.
    EXPECT_EQ(reported, (std::vector<std::string>{"module 'other' not found"}));
    ast::Module** found = analyzer.get_context()->module_map.get(header);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE((*found)->resolved);
    std::vector<std::string> names;
    for (ast::Node* decl : (*found)->exports) names.push_back(decl->name);
    EXPECT_EQ(names, (std::vector<std::string>{"tool_run", "TOOL_MAX"}));
    // A path that names no header is left alone.
    EXPECT_EQ(analyzer.get_context()->module_map.get("other"), nullptr);

    // The import then finds the module by the header's name.
    ResolveScope scope = ResolveScope{}.set_module(module);
    Resolver resolver = analyzer.get_resolver();
    resolver.resolve(imports[0], scope, 0);
    // Compares addresses: the import has to point at the very module that was registered under the
    // header's path and not at a second one made from the same header.
    EXPECT_EQ(imports[0]->data.import_decl->resolved_module, *found);
}

TEST_F(ExternHeaders, AHeaderThatCannotBeUsedIsReportedOnItsImport) {
    const std::string fifo = tree.str("pipe.h");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::string> reported =
        import_headers("extern \"C\" {\n    import { f } from \"" + fifo + "\";\n}\n");
    EXPECT_EQ(reported, (std::vector<std::string>{"C header '" + fifo + "' is not a regular file"}));
    // The same names again in the same request: asked once, reported once.
    Resolver resolver = analyzer.get_resolver();
    ResolveScope scope = ResolveScope{}.set_module(module);
    // The handler is set after the first check, so it sees only what the repeated import reports,
    // and any report at all fails the test. It is taken away again below so that it does not
    // remain in the context beyond this call.
    analyzer.get_context()->resolve_ctx.error_handler = [](Error error) { ADD_FAILURE() << error.message; };
    resolver.import_extern_header(imports[0], scope);
    analyzer.get_context()->resolve_ctx.error_handler = nullptr;
}

}  // namespace
}  // namespace zk
