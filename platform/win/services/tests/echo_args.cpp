// Writes its arguments after the first, one per line, to the file its first argument names, then the
// folder it runs in; exits with the number of arguments written.
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2)
        return 100;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 101;
    for (int i = 2; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    char folder[4096];
    std::fprintf(out, "cwd=%s\n", getcwd(folder, sizeof folder) ? folder : "?");
    std::fclose(out);
    return argc - 2;
}
