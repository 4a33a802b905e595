// Name clean-up for names that go into file names and identifiers.
#pragma once

// Replaces every space and every ':' of text by '_' in place; returns text
// (null for null).
char* SanitizeName(char* text);
