// What an engine library may call, and what it must take through the port.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

int BaseHelper();  // base/Helpers.cpp

int Allowed(char* to, const char* from, unsigned long size) {
    std::memcpy(to, from, size);
    return BaseHelper() + static_cast<int>(std::sqrt(static_cast<double>(size)));
}

long Forbidden(const char* path, char* buffer) {
    long result = 0;
    const int file = open(path, O_RDONLY);  // layering: violation
    result += read(file, buffer, 4);  // layering: violation
    result += write(file, buffer, 4);  // layering: violation
    close(file);  // layering: violation
    struct stat facts;
    result += stat(path, &facts);  // layering: violation
    DIR* folder = opendir(path);  // layering: violation
    closedir(folder);  // layering: violation
    if (fork() == 0) execv(path, nullptr);  // layering: violation
    if (getenv("HOME")) ++result;  // layering: violation
    result += std::chrono::steady_clock::now().time_since_epoch().count();  // layering: violation
    return result;
}
