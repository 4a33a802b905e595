// layercheck: the library graph, enforced over includes, links and the
// symbols engine libraries leave undefined.
//
//   layercheck [--expect-marked] [--targets <file> [--build <dir> --nm <nm> --runtime <file>]]
//              <layers file> <source root>
//
// Reads the graph (Layers.txt beside this file describes its form), then
// every source under the root: each #include of a project header (quoted,
// or in angle brackets naming a path under one of the tree's top folders)
// must name a file of the source's own unit or of a unit it may use, and
// every folder holding sources or a CMakeLists.txt must belong to a unit.
//
// --targets names the targets and links that CMake resolved for the tree
// (RunLayerCheck.cmake writes it from the CMake file API): every link must
// follow the same graph, however the CMake text spells it.
//
// --build names the build those targets were built in: each engine library
// (a static library of a unit under engine/ or render/) may leave undefined
// only what the libraries its unit may use define and what the runtime list
// allows (RuntimeSymbols.txt beside this file describes its form); anything
// else is a call around the port layer (files, processes, clocks, threads).
//
// Prints one "path:line: message" per violation; exit status 1 when there is
// any. With --expect-marked the root is a fixture tree whose violating lines
// carry the text "layering: violation": the status is 0 exactly when the
// reported lines are the marked lines.
#include <algorithm>
#include <cctype>
#include <cstdio>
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

struct Include {
    std::string name;  // empty: the line is no #include
    bool angled = false;
};

// The header an #include line names, in quotes or angle brackets.
Include IncludeOf(const std::string& line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line[i] != '#') return {};
    i = line.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || line.compare(i, 7, "include") != 0) return {};
    i = line.find_first_not_of(" \t", i + 7);
    if (i == std::string::npos || (line[i] != '"' && line[i] != '<')) return {};
    const bool angled = line[i] == '<';
    const size_t end = line.find(angled ? '>' : '"', i + 1);
    if (end == std::string::npos) return {};
    return {line.substr(i + 1, end - i - 1), angled};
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

std::string Spelled(const Include& include) {
    return include.angled ? "<" + include.name + ">" : "\"" + include.name + "\"";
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
            const Include include = IncludeOf(lines[n]);
            const std::string& included = include.name;
            if (included.empty()) continue;
            std::string target;
            if (!include.angled && fs::exists(root / folder / included) && !fs::exists(root / included))
                target = fs::path(folder + "/" + included).lexically_normal().generic_string();
            else if (included.find('/') != std::string::npos && InsideTree(graph, included))
                target = fs::path(included).lexically_normal().generic_string();
            else
                continue;  // a system or outside library's header
            const std::string targetUnit = UnitOfFolder(graph, FolderOf(target));
            if (targetUnit.empty()) {
                out.push_back({source, int(n + 1), "includes " + Spelled(include) + " from a folder outside the graph"});
            } else if (!MayUse(graph, unit, targetUnit)) {
                out.push_back({source, int(n + 1),
                               Describe(unit) + " may not include " + Spelled(include) + " (" + Describe(targetUnit) + ")"});
            }
        }
    }
}

// Every folder holding a CMakeLists.txt belongs to a unit (tests/ itself
// only gathers the test programs).
void CheckCMakeFolders(const Graph& graph, const Scan& scan, std::vector<Violation>& out) {
    for (const std::string& file : scan.cmakeLists) {
        const std::string folder = FolderOf(file);
        if (folder != "tests" && UnitOfFolder(graph, folder).empty())
            out.push_back({file, 1, "folder '" + folder + "' belongs to no unit of the layering graph"});
    }
}

// ---- Targets and links as CMake resolved them (RunLayerCheck.cmake)

struct Target {
    std::string type;
    std::string folder;    // of the CMakeLists that made it
    std::string artifact;  // relative to the build folder; empty: none
    std::string file;      // where it was made
    int line = 0;
    std::vector<std::string> sources;
    std::string unit;  // empty: no unit (tests/ helpers, outside targets)
};

struct TargetLink {
    std::string from, to, file;
    int line = 0;
};

struct Targets {
    std::map<std::string, Target> byName;
    std::vector<TargetLink> links;
};

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

int LineNumber(const std::string& text) {
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || number > 1'000'000) return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

bool ReadTargets(const fs::path& file, const Graph& graph, Targets& targets) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << file.string() << ": cannot read the targets file\n";
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = SplitTabs(line);
        if (f[0] == "target" && f.size() == 7) {
            Target& t = targets.byName[f[1]];
            t.type = f[2];
            t.folder = f[3] == "." ? "" : f[3];
            t.artifact = f[4] == "-" ? "" : f[4];
            t.file = f[5];
            t.line = LineNumber(f[6]);
        } else if (f[0] == "source" && f.size() == 3) {
            targets.byName[f[1]].sources.push_back(f[2]);
        } else if (f[0] == "link" && f.size() == 5) {
            targets.links.push_back({f[1], f[2], f[3], LineNumber(f[4])});
        } else if (!line.empty()) {
            std::cerr << file.string() << ": unexpected line: " << line << "\n";
            return false;
        }
    }
    // A target belongs to the unit of its sources' folder (a test program's
    // sources are under tests/), else to that of the folder that made it.
    for (auto& [name, t] : targets.byName)
        t.unit = UnitOfFolder(graph, t.sources.empty() ? t.folder : FolderOf(t.sources.front()));
    return true;
}

void CheckLinks(const Graph& graph, const Targets& targets, std::vector<Violation>& out) {
    for (const auto& [name, t] : targets.byName)
        if (!t.sources.empty() && t.unit.empty())
            out.push_back({t.file, t.line, name + " is built from '" + FolderOf(t.sources.front()) +
                                               "', a folder outside the graph"});
    for (const TargetLink& link : targets.links) {
        const auto from = targets.byName.find(link.from);
        const auto to = targets.byName.find(link.to);
        if (from == targets.byName.end() || to == targets.byName.end()) continue;
        if (from->second.unit.empty() || to->second.unit.empty()) continue;
        if (!MayUse(graph, from->second.unit, to->second.unit))
            out.push_back({link.file, link.line,
                           link.from + " (" + Describe(from->second.unit) + ") may not link " + link.to + " (" +
                               Describe(to->second.unit) + ")"});
    }
}

// ---- Symbols the engine libraries leave undefined

// The runtime list: names every engine library may leave undefined (a
// trailing '*' matches any rest), and per-source exemptions.
struct RuntimeList {
    std::set<std::string> names;
    std::vector<std::string> prefixes;
    std::map<std::string, std::set<std::string>> exempt;  // source -> names
};

bool ReadRuntimeList(const fs::path& file, RuntimeList& list) {
    std::ifstream in(file);
    if (!in) {
        std::cerr << file.string() << ": cannot read the runtime list\n";
        return false;
    }
    for (std::string line; std::getline(in, line);) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line.erase(0, line.find_first_not_of(" \t"));
        line.erase(line.find_last_not_of(" \t") + 1);
        if (line.empty()) continue;
        if (line.rfind("exempt ", 0) == 0) {
            const std::vector<std::string> words = Words(line.substr(7));
            if (words.size() < 3 || words[1] != ":") {
                std::cerr << file.string() << ": expected exempt <source> : <names...>\n";
                return false;
            }
            list.exempt[words[0]].insert(words.begin() + 2, words.end());
        } else if (line.back() == '*') {
            list.prefixes.push_back(line.substr(0, line.size() - 1));
        } else {
            list.names.insert(line);
        }
    }
    return true;
}

bool OnRuntimeList(const RuntimeList& list, const std::string& name) {
    if (list.names.count(name)) return true;
    for (const std::string& prefix : list.prefixes)
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

struct Symbol {
    std::string member;  // the archive member (object file) that refers to it
    std::string name;    // demangled
};

// Runs nm and reads its symbol lines: the undefined symbols of each member,
// or every defined external symbol. False when nm cannot run or fails.
bool RunNm(const std::string& nm, const std::string& options, const fs::path& file, std::vector<Symbol>& symbols) {
    const std::string command = "'" + nm + "' " + options + " '" + file.string() + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string member, line;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (line.back() != '\n') continue;  // a longer line goes on
        line.pop_back();
        if (!line.empty() && line.back() == ':' && line[0] != ' ') {
            member = line.substr(0, line.size() - 1);
        } else if (line.size() > 19 && line[16] == ' ' && line[18] == ' ') {
            // "<16-digit address or blanks> <type> <name>"
            symbols.push_back({member, line.substr(19)});
        }
        line.clear();
    }
    return pclose(pipe) == 0;
}

// The unqualified name of a demangled symbol ("std::chrono::steady_clock::now()" -> "now").
std::string ShortName(const std::string& symbol) {
    std::string name = symbol.substr(0, symbol.find('('));
    if (const size_t colons = name.rfind("::"); colons != std::string::npos) name.erase(0, colons + 2);
    return name;
}

// The line of source that calls name ("name(" as a whole word), else 1.
int CallLine(const fs::path& source, const std::string& name) {
    const std::vector<std::string> lines = ReadLines(source);
    auto isWordChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& text = lines[n];
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
            if (at > 0 && isWordChar(text[at - 1])) continue;
            const size_t after = text.find_first_not_of(" \t", at + name.size());
            if (after != std::string::npos && text[after] == '(') return int(n + 1);
        }
    }
    return 1;
}

bool IsEngineUnit(const Graph& graph, const std::string& unit) {
    auto engineFolder = [](const std::string& folder) {
        return folder.rfind("engine/", 0) == 0 || folder == "render" || folder.rfind("render/", 0) == 0;
    };
    bool any = false;
    for (const auto& [folder, owner] : graph.folders)
        if (owner == unit) {
            if (!engineFolder(folder)) return false;
            any = true;
        }
    for (const auto& [dir, owner] : graph.subtrees)
        if (owner == unit) {
            if (!engineFolder(dir)) return false;
            any = true;
        }
    return any;
}

bool IsLibrary(const Target& t) {
    return t.type == "STATIC_LIBRARY" || t.type == "SHARED_LIBRARY" || t.type == "MODULE_LIBRARY";
}

// The number of engine libraries checked.
int CheckSymbols(const Graph& graph, const fs::path& root, const Targets& targets, const fs::path& build,
                 const std::string& nm, const RuntimeList& runtime, std::vector<Violation>& out) {
    int checked = 0;
    std::map<std::string, std::set<std::string>> definedBy;  // artifact -> defined names
    auto defined = [&](const Target& t) -> const std::set<std::string>& {
        auto [it, fresh] = definedBy.try_emplace(t.artifact);
        if (fresh) {
            std::vector<Symbol> symbols;
            const std::string options = t.type == "STATIC_LIBRARY" ? "-C -g --defined-only" : "-C -D --defined-only";
            RunNm(nm, options, build / t.artifact, symbols);  // a library not built defines nothing
            for (const Symbol& symbol : symbols) it->second.insert(symbol.name);
        }
        return it->second;
    };
    for (const auto& [name, t] : targets.byName) {
        if (t.type != "STATIC_LIBRARY" || t.artifact.empty() || !IsEngineUnit(graph, t.unit)) continue;
        if (!fs::exists(build / t.artifact)) continue;  // not built (a fixture's libraries that do not compile)
        ++checked;
        std::vector<Symbol> undefined;
        if (!RunNm(nm, "-C -u", build / t.artifact, undefined)) {
            out.push_back({t.file, t.line, name + ": nm cannot read " + t.artifact});
            continue;
        }
        std::vector<const Target*> usable{&t};
        for (const auto& [otherName, other] : targets.byName)
            if (&other != &t && IsLibrary(other) && !other.artifact.empty() && !other.unit.empty() &&
                !IsTest(other.unit) && LibraryMayUse(graph, t.unit, other.unit))
                usable.push_back(&other);
        for (const Symbol& symbol : undefined) {
            if (OnRuntimeList(runtime, symbol.name)) continue;
            bool found = false;
            for (const Target* library : usable)
                if (defined(*library).count(symbol.name)) {
                    found = true;
                    break;
                }
            if (found) continue;
            // The source the member was built from, when it was built alone
            // (a unity batch stands for several).
            std::string source;
            for (const std::string& candidate : t.sources)
                if (fs::path(candidate).filename().string() + ".o" == symbol.member) source = candidate;
            if (!source.empty()) {
                const auto exempt = runtime.exempt.find(source);
                if (exempt != runtime.exempt.end() && exempt->second.count(symbol.name)) continue;
            }
            const std::string message = name + " leaves '" + symbol.name +
                                        "' undefined: no library " + Describe(t.unit) +
                                        " may use defines it and the runtime list does not allow it";
            if (source.empty())
                out.push_back({t.artifact + "(" + symbol.member + ")", 0, message});
            else
                out.push_back({source, CallLine(root / source, ShortName(symbol.name)), message});
        }
    }
    return checked;
}

int Usage() {
    std::cerr << "usage: layercheck [--expect-marked] [--targets <file> [--build <dir> --nm <nm> --runtime <file>]]"
                 " <layers file> <source root>\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool expectMarked = false;
    std::map<std::string, std::string> options;  // --targets, --build, --nm, --runtime
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--expect-marked") {
            expectMarked = true;
        } else if (arg == "--targets" || arg == "--build" || arg == "--nm" || arg == "--runtime") {
            if (i + 1 == argc) return Usage();
            options[arg] = argv[++i];
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() != 2) return Usage();
    const bool symbols = options.count("--build") != 0;
    if (symbols && (!options.count("--targets") || !options.count("--nm") || !options.count("--runtime")))
        return Usage();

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
    CheckCMakeFolders(graph, scan, violations);
    Targets targets;
    if (options.count("--targets")) {
        if (!ReadTargets(options["--targets"], graph, targets)) return 2;
        CheckLinks(graph, targets, violations);
    }
    if (symbols) {
        RuntimeList runtime;
        if (!ReadRuntimeList(options["--runtime"], runtime)) return 2;
        const int checked = CheckSymbols(graph, root, targets, options["--build"], options["--nm"], runtime, violations);
        if (checked == 0) {
            std::cerr << options["--build"] << ": no engine library is built there\n";
            return 2;
        }
        std::cout << "layering: the undefined symbols of " << checked << " engine libraries checked\n";
    }

    for (const Violation& v : violations) std::cout << v.path << ":" << v.line << ": " << v.message << "\n";
    if (!expectMarked) {
        if (violations.empty())
            std::cout << "layering: " << scan.sources.size() << " sources, " << scan.cmakeLists.size()
                      << " CMakeLists and " << targets.links.size() << " links follow the graph\n";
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
