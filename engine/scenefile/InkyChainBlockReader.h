// The "inkyChain" block of a figure block: one inverse-kinematics chain of
// the figure, its on-state, display name, links, goal and link weights.
#pragma once

class FileStream;
class KeywordReader;

inline constexpr char kInkyWithNoName[] = "inkyWithNoName";

// Handler of the named keyword "inkyChain" of a figure block (whose current
// object is the figure). The chain is the one the figure block remembered
// for the name, else the figure's chain of exactly that internal name, else
// a new chain named after the block ("inkyWithNoName" for none; names are
// kept cut to 31 characters). Returns the chain, or null when there is none
// (the block is read all the same and changes nothing).
void* ReadInkyChain(FileStream* stream, KeywordReader* reader, const char* keyword, const char* name,
                    void* cached);
