// layercheck: the library graph, enforced over includes and links.
//
//   layercheck <layers file> <source root>
//   layercheck --expect-marked <layers file> <fixture root>
//
// Reads the graph (Layers.txt beside this file describes its form), then
// every source under the root: each quoted #include must name a file of the
// source's own unit or of a unit it may use, every folder holding sources or
// a CMakeLists.txt must belong to a unit, and each CMakeLists' links
// (voriz_library/voriz_test/... DEPS and target_link_libraries) must follow
// the same graph. Prints one "path:line: message" per violation; exit status
// 1 when there is any.
//
// With --expect-marked the root is a fixture tree whose violating lines carry
// the text "layering: violation": the status is 0 exactly when the reported
// lines are the marked lines.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kMarker = "layering: violation";
constexpr const char* kTestPrefix = "test:";

struct Unit {
    std::vector<std::string> uses;
    bool program = false;  // uses "*"
    bool shared = false;   // anyone may use it
};

struct Graph {
    std::map<std::string, Unit> units;
    std::map<std::string, std::string> folders;  // exact folder -> unit
    std::vector<std::pair<std::string, std::string>> subtrees;  // "dir" of "dir/..." -> unit
    std::map<std::string, std::set<std::string>> below;         // unit -> every unit it may use
};

struct Violation {
    std::string path;
    int line = 0;
    std::string message;
};

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

bool ReadGraph(const fs::path& file, Graph& graph) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << file.string() << ": cannot read the layers file\n";
        return false;
    }
    std::string line;
    int number = 0;
    bool ok = true;
    std::vector<std::string> sharedNames;
    while (std::getline(in, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        if (words[0] == "shared" && words.size() == 2) {
            sharedNames.push_back(words[1]);
            continue;
        }
        const auto colon = std::find(words.begin(), words.end(), ":");
        if (colon == words.end() || colon - words.begin() < 2) {
            std::cerr << file.string() << ":" << number << ": expected <unit> <folders...> : <uses...>\n";
            ok = false;
            continue;
        }
        const std::string& name = words[0];
        Unit& unit = graph.units[name];
        for (auto w = words.begin() + 1; w != colon; ++w) {
            if (w->size() > 4 && w->compare(w->size() - 4, 4, "/...") == 0)
                graph.subtrees.emplace_back(w->substr(0, w->size() - 4), name);
            else
                graph.folders[*w] = name;
        }
        for (auto w = colon + 1; w != words.end(); ++w) {
            if (*w == "*")
                unit.program = true;
            else
                unit.uses.push_back(*w);
        }
    }
    for (const std::string& name : sharedNames) {
        if (!graph.units.count(name)) {
            std::cerr << file.string() << ": shared names an unknown unit " << name << "\n";
            ok = false;
        } else {
            graph.units[name].shared = true;
        }
    }
    // Everything each unit may reach; a unit that reaches itself is a cycle.
    for (const auto& [name, unit] : graph.units) {
        std::set<std::string>& reach = graph.below[name];
        std::vector<std::string> stack = unit.uses;
        while (!stack.empty()) {
            const std::string next = stack.back();
            stack.pop_back();
            const auto found = graph.units.find(next);
            if (found == graph.units.end()) {
                std::cerr << file.string() << ": unit " << name << " uses an unknown unit " << next << "\n";
                ok = false;
                continue;
            }
            if (found->second.program) {
                std::cerr << file.string() << ": unit " << name << " uses the program unit " << next << "\n";
                ok = false;
                continue;
            }
            if (!reach.insert(next).second) continue;
            stack.insert(stack.end(), found->second.uses.begin(), found->second.uses.end());
        }
        if (reach.count(name)) {
            std::cerr << file.string() << ": unit " << name << " depends on itself\n";
            ok = false;
        }
    }
    return ok;
}

// The unit of a folder (relative, '/'-separated); tests/<folder> is
// "test:<unit>". Empty when the folder belongs to no unit.
std::string UnitOfFolder(const Graph& graph, const std::string& folder) {
    if (folder.rfind("tests/", 0) == 0) {
        const std::string unit = UnitOfFolder(graph, folder.substr(6));
        return unit.empty() ? unit : kTestPrefix + unit;
    }
    if (const auto found = graph.folders.find(folder); found != graph.folders.end()) return found->second;
    for (const auto& [dir, unit] : graph.subtrees)
        if (folder == dir || folder.rfind(dir + "/", 0) == 0) return unit;
    return {};
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsTest(const std::string& unit) { return unit.rfind(kTestPrefix, 0) == 0; }

// True when a library unit `from` may use `to` (both plain units).
bool LibraryMayUse(const Graph& graph, const std::string& from, const std::string& to) {
    if (from == to) return true;
    const Unit& target = graph.units.at(to);
    if (target.program) return false;
    if (target.shared || graph.units.at(from).program) return true;
    return graph.below.at(from).count(to) != 0;
}

bool MayUse(const Graph& graph, const std::string& from, const std::string& to) {
    if (from == to) return true;
    if (IsTest(from)) {
        // The tests of X use X, what X may use, and those units' test helpers.
        const std::string tested = from.substr(5);
        const std::string plain = IsTest(to) ? to.substr(5) : to;
        return LibraryMayUse(graph, tested, plain);
    }
    if (IsTest(to)) return false;
    return LibraryMayUse(graph, from, to);
}

std::string Describe(const std::string& unit) {
    return IsTest(unit) ? "the tests of " + unit.substr(5) : unit;
}

bool IsSource(const fs::path& p) {
    static const std::set<std::string> kExtensions = {".h", ".hpp", ".hxx", ".inc", ".ipp", ".c", ".cc", ".cpp", ".cxx"};
    return kExtensions.count(p.extension().string()) != 0;
}

bool SkippedFolder(const fs::path& dir, const std::string& relative) {
    const std::string name = dir.filename().string();
    if (name.empty() || name[0] == '.' || name.rfind("build", 0) == 0) return true;
    if (fs::exists(dir / "CMakeCache.txt")) return true;
    return relative == "tests/data" || relative == "fuzz/seeds";
}

struct Scan {
    std::vector<std::string> sources;  // relative paths
    std::vector<std::string> cmakeLists;
};

Scan Collect(const fs::path& root, bool fixture) {
    Scan scan;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            if (!fixture && SkippedFolder(it->path(), relative)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        if (it->path().filename() == "CMakeLists.txt") {
            if (relative != "CMakeLists.txt") scan.cmakeLists.push_back(relative);
        } else if (IsSource(it->path())) {
            scan.sources.push_back(relative);
        }
    }
    std::sort(scan.sources.begin(), scan.sources.end());
    std::sort(scan.cmakeLists.begin(), scan.cmakeLists.end());
    return scan;
}

std::vector<std::string> ReadLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The quoted name of an #include line, or empty.
std::string QuotedInclude(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || line[i] != '"') return {};
    const size_t end = line.find('"', i + 1);
    return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

// The top folders our sources live in: an include below one of them that
// names no file is still checked (a folder that is coming).
bool InsideTree(const Graph& graph, const std::string& path) {
    const std::string top = path.substr(0, path.find('/'));
    if (top == "tests") return true;
    for (const auto& [folder, unit] : graph.folders)
        if (folder.substr(0, folder.find('/')) == top) return true;
    for (const auto& [dir, unit] : graph.subtrees)
        if (dir.substr(0, dir.find('/')) == top) return true;
    return false;
}

void CheckSources(const Graph& graph, const fs::path& root, const Scan& scan, std::vector<Violation>& out) {
    for (const std::string& source : scan.sources) {
        const std::string folder = FolderOf(source);
        const std::string unit = UnitOfFolder(graph, folder);
        if (unit.empty()) {
            out.push_back({source, 1, "folder '" + folder + "' belongs to no unit of the layering graph"});
            continue;
        }
        const std::vector<std::string> lines = ReadLines(root / source);
        for (size_t n = 0; n < lines.size(); ++n) {
            const std::string included = QuotedInclude(lines[n]);
            if (included.empty()) continue;
            std::string target;
            if (fs::exists(root / folder / included) && !fs::exists(root / included))
                target = fs::path(folder + "/" + included).lexically_normal().generic_string();
            else if (included.find('/') != std::string::npos && InsideTree(graph, included))
                target = fs::path(included).lexically_normal().generic_string();
            else
                continue;  // a library's header named with quotes
            const std::string targetUnit = UnitOfFolder(graph, FolderOf(target));
            if (targetUnit.empty()) {
                out.push_back({source, int(n + 1), "includes \"" + included + "\" from a folder outside the graph"});
            } else if (!MayUse(graph, unit, targetUnit)) {
                out.push_back({source, int(n + 1),
                               Describe(unit) + " may not include \"" + included + "\" (" + Describe(targetUnit) + ")"});
            }
        }
    }
}

struct Token {
    std::string text;
    int line = 0;
};

struct Command {
    std::string name;
    std::vector<Token> arguments;
    int line = 0;
};

// The command invocations of a CMake file, arguments split on blanks
// (quotes kept as one argument, comments dropped).
std::vector<Command> ParseCMake(const std::vector<std::string>& lines) {
    std::vector<Command> commands;
    Command current;
    int depth = 0;
    std::string word;
    int wordLine = 0;
    auto flush = [&] {
        if (!word.empty()) current.arguments.push_back({word, wordLine});
        word.clear();
    };
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        const int number = int(n + 1);
        size_t i = 0;
        if (depth == 0) {
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] == '#') continue;
            const size_t open = line.find('(', start);
            if (open == std::string::npos) continue;
            current = Command{};
            current.name = line.substr(start, open - start);
            current.name.erase(current.name.find_last_not_of(" \t") + 1);
            std::transform(current.name.begin(), current.name.end(), current.name.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            current.line = number;
            depth = 1;
            i = open + 1;
        }
        bool quoted = false;
        for (; i < line.size() && depth > 0; ++i) {
            const char c = line[i];
            if (quoted) {
                word += c;
                if (c == '"') quoted = false;
                continue;
            }
            if (c == '#') break;
            if (c == '"') {
                if (word.empty()) wordLine = number;
                word += c;
                quoted = true;
            } else if (c == '(') {
                ++depth;
                word += c;
            } else if (c == ')') {
                if (--depth == 0) {
                    flush();
                    commands.push_back(current);
                } else {
                    word += c;
                }
            } else if (c == ' ' || c == '\t') {
                if (depth == 1) flush(); else word += c;
            } else {
                if (word.empty()) wordLine = number;
                word += c;
            }
        }
        if (depth > 0) flush();
    }
    return commands;
}

struct Link {
    std::string file;
    std::string target;
    Token dependency;
};

void CheckLinks(const Graph& graph, const fs::path& root, const Scan& scan, std::vector<Violation>& out) {
    std::map<std::string, std::string> targetUnits;
    std::vector<Link> links;
    for (const std::string& file : scan.cmakeLists) {
        const std::string folder = FolderOf(file);
        const std::string folderUnit = UnitOfFolder(graph, folder);
        if (folderUnit.empty() && folder != "tests") {
            out.push_back({file, 1, "folder '" + folder + "' belongs to no unit of the layering graph"});
            continue;
        }
        for (const Command& c : ParseCMake(ReadLines(root / file))) {
            if (c.arguments.empty()) continue;
            const std::string& target = c.arguments[0].text;
            if (c.name == "target_link_libraries") {
                for (size_t k = 1; k < c.arguments.size(); ++k) links.push_back({file, target, c.arguments[k]});
                continue;
            }
            const bool voriz = c.name.rfind("voriz_", 0) == 0;
            if (!voriz && c.name != "add_library" && c.name != "add_executable") continue;
            std::string unit = folderUnit;
            if (c.name == "voriz_test") {
                unit = c.arguments.size() > 1 ? UnitOfFolder(graph, c.arguments[1].text) : std::string();
                if (unit.empty()) {
                    out.push_back({file, c.line, "test " + target + " names a folder outside the graph"});
                    continue;
                }
                unit = kTestPrefix + unit;
            }
            if (unit.empty()) continue;
            targetUnits[target] = unit;
            if (!voriz) continue;
            bool deps = false;
            for (size_t k = 1; k < c.arguments.size(); ++k) {
                if (c.arguments[k].text == "DEPS") {
                    deps = true;
                } else if (deps) {
                    links.push_back({file, target, c.arguments[k]});
                }
            }
        }
    }
    for (const Link& link : links) {
        const auto from = targetUnits.find(link.target);
        const auto to = targetUnits.find(link.dependency.text);
        if (from == targetUnits.end() || to == targetUnits.end()) continue;  // outside libraries, keywords
        if (!MayUse(graph, from->second, to->second))
            out.push_back({link.file, link.dependency.line,
                           link.target + " (" + Describe(from->second) + ") may not link " + link.dependency.text + " (" +
                               Describe(to->second) + ")"});
    }
}

int Usage() {
    std::cerr << "usage: layercheck [--expect-marked] <layers file> <source root>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool expectMarked = !args.empty() && args[0] == "--expect-marked";
    if (expectMarked) args.erase(args.begin());
    if (args.size() != 2) return Usage();

    Graph graph;
    if (!ReadGraph(args[0], graph)) return 2;
    const fs::path root = args[1];
    if (!fs::is_directory(root)) {
        std::cerr << root.string() << ": not a folder\n";
        return 2;
    }
    const Scan scan = Collect(root, expectMarked);
    std::vector<Violation> violations;
    CheckSources(graph, root, scan, violations);
    CheckLinks(graph, root, scan, violations);

    for (const Violation& v : violations) std::cout << v.path << ":" << v.line << ": " << v.message << "\n";
    if (!expectMarked) {
        if (violations.empty())
            std::cout << "layering: " << scan.sources.size() << " sources and " << scan.cmakeLists.size()
                      << " CMakeLists follow the graph\n";
        return violations.empty() ? 0 : 1;
    }

    // Fixture mode: the reported lines must be exactly the marked ones.
    std::set<std::pair<std::string, int>> reported, marked;
    for (const Violation& v : violations) reported.insert({v.path, v.line});
    std::vector<std::string> files = scan.sources;
    files.insert(files.end(), scan.cmakeLists.begin(), scan.cmakeLists.end());
    for (const std::string& file : files) {
        const std::vector<std::string> lines = ReadLines(root / file);
        for (size_t n = 0; n < lines.size(); ++n)
            if (lines[n].find(kMarker) != std::string::npos) marked.insert({file, int(n + 1)});
    }
    bool same = true;
    for (const auto& m : marked)
        if (!reported.count(m)) {
            std::cout << m.first << ":" << m.second << ": marked but not reported\n";
            same = false;
        }
    for (const auto& r : reported)
        if (!marked.count(r)) {
            std::cout << r.first << ":" << r.second << ": reported but not marked\n";
            same = false;
        }
    if (same) std::cout << "layering fixture: " << marked.size() << " marked violations, all reported\n";
    return same ? 0 : 1;
}
