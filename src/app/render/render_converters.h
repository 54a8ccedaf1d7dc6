// kro-render's converters: one resource file's bytes to its output files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/front/runner.h"
#include "app/front/whole_file.h"
#include "common/dump_file.h"

constexpr long long LARGEST_INPUT = 1048576;
// A listing can run to tens of thousands of times its logic (one long
// message printed in every line); past this it is refused.
constexpr std::size_t LARGEST_LISTING = 67108864;

// One file to convert: its name as messages give it, the stem of its
// outputs (the name, or the folder of -o and the file's name), its bytes.
struct Job {
    const std::string& name;
    const std::string stem;
    std::span<const std::uint8_t> bytes;
    bool wide;          // images two pixels wide for each pixel
    bool keep = false;  // the outputs stay as they are: converted for the outcome alone
};

// The outcome of a failure: Error. and the error, with kro-render's name.
void failWith(Outcome& outcome, const std::string& error);

// Reads the whole input file at path, or gives false with the reason in
// outcome, the file called name there.
bool readInput(const std::string& path, const std::string& name, InputBytes& bytes, Outcome& outcome);

// Starts and completes an output file; a failure is the output's error,
// with the system's reason, and marks the outcome's write as failed.
bool openOutput(DumpFile& file, const std::string& output, Outcome& outcome);
bool closeOutput(DumpFile& file, const std::string& output, Outcome& outcome);

// Writes bytes as the file output, whole or not at all.
bool writeWhole(const std::string& output, const std::uint8_t* data, std::size_t size, Outcome& outcome);

// PICTURE: stem.vis.png and stem.pri.png.
void renderPictureFile(const Job& job, Outcome& outcome);
// VIEW: stem.cels.png.
void renderViewFile(const Job& job, Outcome& outcome);
// LOGIC: stem.txt.
void listLogicFile(const Job& job, Outcome& outcome);
// A listing, stem.txt: a picture's for PICTURE.N, else a logic's.
void listFile(const Job& job, Outcome& outcome);
// SOUND: stem.mid.
void convertSoundFile(const Job& job, Outcome& outcome);
// SOUND: stem.wav.
void renderWavFile(const Job& job, Outcome& outcome);
// A listing: the picture or logic stem, as its head line says.
void assembleListingFile(const Job& job, Outcome& outcome);
