// Pieces of generated scene text for the benchmarks: formatted lines and
// keyed channel blocks in the form the scene reader reads.
#pragma once

#include <cstdio>
#include <string>

// Appends one printf-formatted piece (at most 255 characters).
inline void BenchAppend(std::string& text, const char* format, auto... args) {
    char line[256];
    const int n = std::snprintf(line, sizeof line, format, args...);
    text.append(line, static_cast<size_t>(n));
}

// A channel block "kind name { ... keys { static 0 k ... } }": begin it,
// add spline keys in frame order, end it.
inline void BenchBeginChannel(std::string& text, const char* kind, const char* name) {
    BenchAppend(text, "\t\t%s %s\n\t\t\t{\n\t\t\tname %s\n\t\t\tinitValue 0\n\t\t\thidden 0\n\t\t\tforceLimits 0\n",
                kind, name, name);
    text += "\t\t\tmin -100000\n\t\t\tmax 100000\n\t\t\ttrackingScale 1\n\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n";
}

inline void BenchAddKey(std::string& text, int frame, double value) {
    BenchAppend(text, "\t\t\t\tk  %d  %g\n\t\t\t\tsl  1\n\t\t\t\tspl\n\t\t\t\tsm\n", frame, value);
}

inline void BenchEndChannel(std::string& text) { text += "\t\t\t\t}\n\t\t\t}\n"; }
