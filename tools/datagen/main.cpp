// quorvel-datagen: writes recorder data files and card layouts.
//   quorvel-datagen card <root> [count=20] [seconds=60]
//   quorvel-datagen datafile <path> [seconds=60]
//   quorvel-datagen demo <root> [seconds=8]   (a small card to look at; prints the video paths)
#include "DataGenerator.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    // With no argument the mode is empty, and the program falls through to the usage text.
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "card" && argc >= 3) {
            // std::atoi gives 0 for non-numeric text, so such a count writes no recordings.
            const int count = argc > 3 ? std::atoi(argv[3]) : 20;
            const int seconds = argc > 4 ? std::atoi(argv[4]) : 60;
            const auto files = datagen::WriteCard(argv[2], datagen::MakeCardLayout(count, seconds));
            std::cout << files.size() << " recordings written under " << argv[2] << "\n";
            return 0;
        }
        if (mode == "demo" && argc >= 3) {
            const int seconds = argc > 3 ? std::atoi(argv[3]) : 8;
            const auto layout = datagen::MakeDemoCardLayout(seconds);
            // The returned data paths are ignored; the printed video paths are built the same way
            // WriteCard names them.
            datagen::WriteCard(argv[2], layout);
            for (const auto& r : layout)
                std::cout
                    << (std::filesystem::path(argv[2]) / r.folder / (r.stem + "." + r.extension)).string()
                    << "\n";
            return 0;
        }
        if (mode == "datafile" && argc >= 3) {
            datagen::DataFileSpec spec;
            spec.seconds = argc > 3 ? std::atoi(argv[3]) : 60;
            datagen::WriteFile(argv[2], datagen::MakeDataFile(spec));
            return 0;
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    // Reached for an unknown mode or a missing path; exits with status 2.
    std::cerr << "usage: quorvel-datagen card <root> [count] [seconds]\n"
                 "       quorvel-datagen datafile <path> [seconds]\n"
                 "       quorvel-datagen demo <root> [seconds]\n";
    return 2;
}
