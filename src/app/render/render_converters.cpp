// kro-render's converters: one resource file's bytes to its output files.
#include "app/render/render_converters.h"

#include "app/front/messages.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "common/dump_file.h"
#include "common/game_file.h"
#include "common/paths.h"
#include "common/resource_names.h"
#include "image/png_reader.h"
#include "image/png_writer.h"
#include "listing/listing_text.h"
#include "logic/logic_assembler.h"
#include "logic/logic_listing.h"
#include "picture/picture_assembler.h"
#include "picture/picture_import.h"
#include "picture/picture_listing.h"
#include "picture/picture_render.h"
#include "sound/sound_listing.h"
#include "sound/sound_midi.h"
#include "sound/sound_midi_import.h"
#include "sound/sound_wav.h"
#include "text/object_list.h"
#include "text/text_cipher.h"
#include "view/view_assembler.h"
#include "view/view_listing.h"
#include "view/view_render.h"
#include "view/view_write.h"

namespace {

// Besides the error it sets writeFailed, which failWith leaves alone; that tells an output that
// could not be written from an input that could not be converted.
void failWriting(Outcome& outcome, const std::string& output, int error)
{
    failWith(outcome, "cannot write " + output + ": " + systemReason(error));
    outcome.writeFailed = true;
}

}  // namespace

// When this returns false the outcome already holds the error, so callers just return. The same
// goes for closeOutput, readInput and writeWhole.
bool openOutput(DumpFile& file, const std::string& output, Outcome& outcome)
{
    if (openDumpFile(file, output))
        return true;
    failWriting(outcome, output, file.error);
    return false;
}

// Writes to the file are not checked one by one for the outcome: a write that failed earlier is
// reported here, so no converter may say Done before this has returned true.
bool closeOutput(DumpFile& file, const std::string& output, Outcome& outcome)
{
    if (closeDumpFile(file))
        return true;
    failWriting(outcome, output, file.error);
    return false;
}

// Replaces the text and the error, so warnings gathered in the outcome before are lost. The
// converters therefore keep theirs in a string of their own until the work has succeeded.
void failWith(Outcome& outcome, const std::string& error)
{
    outcome.text = "Error.\n";
    outcome.error = errorLine(error);
    outcome.done = false;
}

// path is what is opened and name is what messages show; the two may differ. bytes belongs to the
// caller, who can use one buffer for many files, as renderFile does with one per thread.
bool readInput(const std::string& path, const std::string& name, InputBytes& bytes, Outcome& outcome)
{
    std::string why;
    const ReadResult read = readWhole(path, static_cast<std::size_t>(LARGEST_INPUT), bytes, why);
    if (read == ReadResult::TOO_LARGE)
        failWith(outcome, name + ": " + why);
    else if (read == ReadResult::FAILED)
        failWith(outcome, "cannot read " + name + ": " + why);
    // Only a file read to its end is converted. Too large and failed both return false, with an
    // error worded for each.
    return read == ReadResult::WHOLE;
}

bool writeWhole(const std::string& output, const std::uint8_t* data, std::size_t size, Outcome& outcome)
{
    DumpFile file;
    if (!openOutput(file, output, outcome))
        return false;
    // The result is not looked at here, since closeOutput reports it.
    writeDump(file, data, size);
    return closeOutput(file, output, outcome);
}

void renderPictureFile(const Job& job, Outcome& outcome)
{
    // 54 KiB of screens per thread, drawn over for each picture.
    thread_local PictureScreens screens;
    // One run over the bytes draws both screens, and each is then written as an image of its own.
    renderPicture(job.bytes.data(), job.bytes.size(), screens);
    for (auto [screen, suffix] :
        {std::pair{&screens.visScreen, ".vis.png"}, std::pair{&screens.priScreen, ".pri.png"}}) {
        // With keep set no output is touched, yet the picture is still drawn and the outcome
        // filled in. The other converters treat keep the same way: the status is worked out, the
        // writing left out.
        if (job.keep)
            break;
        std::string output = job.stem + suffix;
        int error = 0;
        // An error on the visual screen returns at once, so the priority screen is not tried and
        // the Done below is not reached.
        if (!writePng(output, SCREEN_WIDTH, SCREEN_HEIGHT, screen->data(), false, job.wide, &error)) {
            failWriting(outcome, output, error);
            return;
        }
    }
    outcome = {"Done.\n", "", true};
}

void renderViewFile(const Job& job, Outcome& outcome)
{
    ViewSheet sheet = renderView(job.bytes.data(), job.bytes.size());
    // Tested before the sheet's size and pixels are used; nothing is written for such a view.
    if (sheet.tooLarge) {
        failWith(outcome, job.name + ": view sheet too large");
        return;
    }
    std::string output = job.stem + ".cels.png";
    int error = 0;
    if (!job.keep && !writePng(output, sheet.width, sheet.height, sheet.pixels.data(), true, job.wide, &error)) {
        failWriting(outcome, output, error);
        return;
    }
    // Damaged data still gives an image and counts as done, so the exit status stays 0; only the
    // text tells. gallery::damaged goes by that text and takes anything but "Done.\n" as damaged,
    // so the plain wording must stay exactly so.
    outcome = {sheet.damaged ? "Done (damaged view data).\n" : "Done.\n", "", true};
}

namespace {

// A listing written whole as FILE.txt; damaged says so with its kind's name.
void writeListing(const Job& job, const std::string& text, bool damaged, const char* kind, Outcome& outcome)
{
    // A kept file counts as written. When writeWhole fails it has already put its error in the
    // outcome, and the assignment is skipped so that the error stands.
    if (job.keep ||
        writeWhole(job.stem + ".txt", reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), outcome))
        outcome = {damaged ? std::string("Done (damaged ") + kind + " data).\n" : "Done.\n", "", true};
}

}  // namespace

void listFile(const Job& job, Outcome& outcome)
{
    // The one TYPE.N rule: PICTURE.N is a picture, VIEW.N a view, SOUND.N a
    // sound; OBJECT.NEW the object list; every other name a logic.
    const std::string_view name = baseName(job.name);
    // The type comes from the last part of the name, so GAME/VIEW.3 is listed as a view whatever
    // its folder is called.
    const int type = resourceTypeOf(name);
    if (name == "OBJECT.NEW") {
        const ObjectListing listing = listObjects(job.bytes, name);
        writeListing(job, listing.text, listing.damaged, "object", outcome);
    } else if (type == resourceTypeIndex("VIEW")) {
        const ViewListing listing = listView(job.bytes, name);
        writeListing(job, listing.text, listing.damaged, "view", outcome);
    } else if (type == resourceTypeIndex("SOUND")) {
        const SoundListing listing = listSound(job.bytes, name);
        writeListing(job, listing.text, listing.damaged, "sound", outcome);
    } else if (type == resourceTypeIndex("PICTURE")) {
        const PictureListing listing = listPicture(job.bytes, name);
        writeListing(job, listing.text, listing.damaged, "picture", outcome);
    } else {
        listLogicFile(job, outcome);
    }
}

void listLogicFile(const Job& job, Outcome& outcome)
{
    const std::string output = job.stem + ".txt";
    DumpFile file;
    // Opened before any listing is made, so an output that cannot be written fails before the work
    // is done.
    if (!job.keep && !openOutput(file, output, outcome))
        return;
    // The listing goes into the file piece by piece as it is made.
    std::size_t written = 0;
    // The callback returns false both for a listing that is too long and for a failed write; this
    // flag tells the two apart afterwards.
    bool tooLarge = false;
    LogicListing listing = listLogic(job.bytes, baseName(job.name), TEXT_KEY, [&](std::string_view piece) {
        written += piece.size();
        // The piece is counted before it is written, so the file never gets more than
        // LARGEST_LISTING bytes. Kept files are counted too, so they end with the same status as
        // written ones.
        if (written > LARGEST_LISTING) {
            tooLarge = true;
            return false;
        }
        if (job.keep)
            return true;
        writeDump(file, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size());
        return !file.failed;
    });
    // This comes before closeOutput: a listing that was cut off is discarded, not closed as if it
    // were complete. A failed write leaves the flag false and gets its error from closeOutput
    // below.
    if (tooLarge) {
        if (!job.keep)
            discardDumpFile(file);
        failWith(outcome, job.name + ": listing larger than " + std::to_string(LARGEST_LISTING) + " bytes");
        return;
    }
    if (!job.keep && !closeOutput(file, output, outcome))
        return;
    outcome = {listing.damaged ? "Done (damaged logic data).\n" : "Done.\n", "", true};
}

// The whole MIDI file is made in memory and then written at once, unlike the WAV below, which goes
// out in pieces.
void convertSoundFile(const Job& job, Outcome& outcome)
{
    SoundMidi midi = soundToMidi(job.bytes);
    if (job.keep || writeWhole(job.stem + ".mid", midi.bytes.data(), midi.bytes.size(), outcome))
        outcome = {midi.damaged ? "Done (damaged sound data).\n" : "Done.\n", "", true};
}

void renderWavFile(const Job& job, Outcome& outcome)
{
    const std::string output = job.stem + ".wav";
    DumpFile file;
    if (!job.keep && !openOutput(file, output, outcome))
        return;
    // The samples go into the file piece by piece as they are made. The
    // status is known before the first piece, so a kept file stops there.
    const SoundWav wav = soundToWav(job.bytes, [&](std::span<const std::uint8_t> piece) {
        if (job.keep)
            return false;
        writeDump(file, piece.data(), piece.size());
        // False after a failed write asks for no more samples; closeOutput then supplies the
        // error.
        return !file.failed;
    });
    if (!job.keep && !closeOutput(file, output, outcome))
        return;
    outcome = {wav.damaged ? "Done (damaged sound data).\n" : "Done.\n", "", true};
}

namespace {

// The palette colour nearest each pixel, counting those not exactly one;
// drawings repeat their colours, so the last one's answer is kept.
struct NearestColour {
    // Counts pixels, not colours: three equal pixels off the palette add 3.
    long offPalette = 0;
    bool exact = true;  // the last pixel was a palette colour
    // No pixel can equal this, since three bytes pack to at most 0xFFFFFF. The first pixel is
    // therefore always looked up.
    std::uint32_t lastRgb = 0xFFFFFFFF;
    std::uint8_t lastColour = 0;

    std::uint8_t of(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        // The three bytes packed into one number to compare: 255, 85, 85 becomes 0xFF5555.
        const std::uint32_t rgb = std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
        if (rgb != lastRgb) {
            lastRgb = rgb;
            lastColour = static_cast<std::uint8_t>(nearestColour(r, g, b));
            const PaletteColour& palette = egaPalette[lastColour];
            // Kept with the colour, so that a repeated pixel is counted rightly without another
            // lookup. assembleViewFile also reads it after each call.
            exact = palette.r == r && palette.g == g && palette.b == b;
        }
        offPalette += exact ? 0 : 1;
        return lastColour;
    }
};

// A drawing's pixels as a screen: 160 x 168, or 320 x 168 as kro-render
// draws pictures (each pixel two wide: the left one counts). Pixels outside
// the 16 colours take the nearest, and are counted.
bool screenOf(
    const std::string& name, std::span<const std::uint8_t> bytes, Screen& screen, long& offPalette, std::string& why)
{
    RgbaImage image;
    if (!readPng(bytes, image, why)) {
        why = name + ": " + why;
        return false;
    }
    // The columns of the image that make one of the screen. Any width but the single and the
    // double one is refused just below, before the value is used.
    const int across = image.width == 2 * SCREEN_WIDTH ? 2 : 1;
    if (image.height != SCREEN_HEIGHT || (image.width != SCREEN_WIDTH && image.width != 2 * SCREEN_WIDTH)) {
        why = name + ": an image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " pixels: a picture's is 160 x 168, or 320 x 168 as kro-render draws it";
        return false;
    }
    NearestColour nearest;
    for (int y = 0; y < SCREEN_HEIGHT; y++) {
        for (int x = 0; x < SCREEN_WIDTH; x++) {
            // Four bytes a pixel, rows without gaps. In an image 320 wide, x = 5 and y = 1 read
            // pixel 320 + 10, at byte 1320. The fourth byte, the alpha, is not looked at here.
            const std::uint8_t* p = image.pixels.data() +
                4 * (static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x) * across);
            screen[static_cast<std::size_t>(y * SCREEN_WIDTH + x)] = nearest.of(p[0], p[1], p[2]);
        }
    }
    // Added to, not set: importPictureFile passes one count through both the visual and the
    // priority image.
    offPalette += nearest.offPalette;
    return true;
}

// A drawing made into the picture stem: its priority screen from
// NAME.pri.png beside it, where there is one.
void importPictureFile(const Job& job, Outcome& outcome)
{
    std::string why;
    long offPalette = 0;
    PictureScreens screens;
    if (!screenOf(job.name, job.bytes, screens.visScreen, offPalette, why)) {
        failWith(outcome, why);
        return;
    }
    std::string base = job.name;
    // The longer suffix goes first because .vis.png also ends in .png. room.vis.png becomes room
    // and looks for room.pri.png; the other way round it would look for room.vis.pri.png.
    for (std::string_view suffix : {std::string_view(".vis.png"), std::string_view(".png")})
        if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0) {
            base.resize(base.size() - suffix.size());
            break;
        }
    const std::string priorityName = base + ".pri.png";
    // Every cell is 4 when there is no priority image. When there is one, screenOf sets every cell
    // anew.
    screens.priScreen.fill(4);
    InputBytes priority;
    std::string priorityWhy;
    const ReadResult read = readWhole(priorityName, LARGEST_INPUT, priority, priorityWhy);
    if (read == ReadResult::WHOLE) {
        if (!screenOf(priorityName, priority, screens.priScreen, offPalette, why)) {
            failWith(outcome, why);
            return;
        }
    } else {
        std::error_code error;
        // A missing priority image is allowed, but one that is there and cannot be read is an
        // error; otherwise the picture would be made without its priorities and still say Done.
        // The error_code form keeps exists from throwing.
        if (std::filesystem::exists(priorityName, error)) {
            failWith(outcome, priorityName + ": cannot be read: " + priorityWhy);
            return;
        }
    }
    const ImportedPicture picture = importPicture(screens.visScreen, screens.priScreen);
    // Checked before anything is written, so a picture that would draw something else never
    // reaches the output.
    if (!picture.exact) {
        failWith(outcome, job.name + ": internal error: the picture made does not draw the image");
        return;
    }
    if (!job.keep && !writeWhole(job.stem, picture.bytes.data(), picture.bytes.size(), outcome))
        return;
    // These lines go out with Done and done set to true, so they appear on standard error while
    // the exit status stays as it was.
    std::string said;
    if (offPalette > 0)
        said += errorLine(
            job.name + ": " + std::to_string(offPalette) + " pixels outside the 16 colours took the nearest one");
    // Noise draws as a picture, but one that no volume record holds.
    if (picture.bytes.size() > 65535)
        said += errorLine(job.name + ": the picture is " + std::to_string(picture.bytes.size()) +
            " bytes, more than a volume record holds (65535): kro-pack refuses it");
    outcome = {"Done.\n", said, true};
}

// A MIDI file made into the sound stem; what was dropped or moved said in
// one line.
void importTuneFile(const Job& job, Outcome& outcome)
{
    const ImportedSound sound = midiToSound(job.bytes);
    if (!sound.error.empty()) {
        failWith(outcome, job.name + ": " + sound.error);
        return;
    }
    if (!job.keep && !writeWhole(job.stem, sound.bytes.data(), sound.bytes.size(), outcome))
        return;
    std::string said;
    // One sum decides whether the line is needed. When it is, all three counts are given, so two
    // notes cut short read as 0 dropped, 2 cut and 0 moved.
    if (sound.dropped + sound.cut + sound.moved > 0)
        said = errorLine(job.name + ": " + std::to_string(sound.dropped) + " notes dropped and " +
            std::to_string(sound.cut) + " cut short (more than three tones, or two drums, at once), " +
            std::to_string(sound.moved) + " moved up by octaves into the chip's range");
    outcome = {"Done.\n", said, true};
}

// Each warning of a listing a line of its own.
std::string warningLines(const std::string& name, const std::vector<listing::Problem>& warnings)
{
    // Empty when there are no warnings, so the result can stand as the outcome's error text
    // directly.
    std::string lines;
    for (const listing::Problem& warning : warnings)
        lines += errorLine(listing::problemLine(name, warning));
    return lines;
}

// Each problem of a listing a line of its own, after Error.
void failWithProblems(Outcome& outcome, const std::string& name, const std::vector<listing::Problem>& problems)
{
    // Called for the text and the done flag alone; its single error line is cleared, since the
    // problems' own lines take its place.
    failWith(outcome, "");
    outcome.error.clear();
    for (const listing::Problem& problem : problems)
        outcome.error += errorLine(listing::problemLine(name, problem));
}

// What a listing assembled to, written as the file stem; or its problems.
void writeAssembled(const Job& job, const std::vector<listing::Problem>& problems,
    const std::vector<std::uint8_t>& bytes, const std::vector<listing::Problem>& warnings, Outcome& outcome)
{
    // One problem is enough to write nothing. Warnings do not stop the output and are shown with
    // Done.
    if (!problems.empty()) {
        failWithProblems(outcome, job.name, problems);
        return;
    }
    if (job.keep || writeWhole(job.stem, bytes.data(), bytes.size(), outcome))
        outcome = {"Done.\n", warningLines(job.name, warnings), true};
}

// A view listing assembled, its cels' images read from beside it: a name
// in the listing's folder or below it, never outside.
void assembleViewFile(const Job& job, std::string_view listing, Outcome& outcome)
{
    const std::filesystem::path folder = std::filesystem::path(job.name).parent_path();
    long offPalette = 0;
    // Hands assembleView the pixels of a cel's image by name. It adds to the offPalette outside
    // it, so the count covers all the view's images; when it returns false, why says what was
    // wrong.
    const CelImageLoader load = [&](std::string_view name, CelImage& cel, std::string& why) {
        const std::filesystem::path relative(name);
        // An absolute name has to be refused because joining it to the folder would drop the
        // folder. Any part that is .. is refused too, even where the path would come back inside:
        // cels/0.png passes, cels/../0.png does not.
        bool inside = !name.empty() && relative.is_relative() && !relative.has_root_name();
        for (const auto& part : relative)
            inside = inside && part != "..";
        if (!inside) {
            why = std::string(name) + ": a cel's image is named from the listing's folder, without ..";
            return false;
        }
        const std::string path = (folder / relative).string();
        InputBytes bytes;
        if (readWhole(path, static_cast<std::size_t>(LARGEST_INPUT), bytes, why) != ReadResult::WHOLE) {
            why = path + ": cannot be read: " + why;
            return false;
        }
        RgbaImage image;
        if (!readPng(bytes, image, why)) {
            why = path + ": " + why;
            return false;
        }
        cel.width = image.width;
        cel.height = image.height;
        // Multiplied as size_t, so that the sides of a large image do not overflow an int.
        cel.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
        NearestColour nearest;
        for (std::size_t i = 0; i < cel.pixels.size(); i++) {
            const std::uint8_t* p = image.pixels.data() + 4 * i;
            // Fully transparent is transparent; partly, a colour off the palette.
            if (p[3] == 0) {
                // Clear pixels skip the colour lookup, so whatever colour lies under them is not
                // counted as off the palette.
                cel.pixels[i] = CEL_CLEAR;
                continue;
            }
            cel.pixels[i] = nearest.of(p[0], p[1], p[2]);
            // Must follow the call to of, which sets exact for this pixel. A half transparent
            // pixel of a palette colour is counted here; one off the palette was counted by of
            // already, and testing exact keeps it from counting twice.
            nearest.offPalette += p[3] != 0xFF && nearest.exact ? 1 : 0;
        }
        offPalette += nearest.offPalette;
        return true;
    };
    const AssembledView view = assembleView(listing, load);
    if (!view.problems.empty()) {
        failWithProblems(outcome, job.name, view.problems);
        return;
    }
    // Written here and not through writeAssembled, because the line about colours has to join the
    // warnings.
    if (!job.keep && !writeWhole(job.stem, view.bytes.data(), view.bytes.size(), outcome))
        return;
    std::string said = warningLines(job.name, view.warnings);
    if (offPalette > 0)
        said += errorLine(
            job.name + ": " + std::to_string(offPalette) + " pixels outside the 16 colours took the nearest one");
    outcome = {"Done.\n", said, true};
}

}  // namespace

// Images and tunes are told by the end of the name, listings by their content. The name comes
// first, so the bytes of a .png or .mid are never read as text.
void assembleListingFile(const Job& job, Outcome& outcome)
{
    constexpr std::string_view PNG = ".png";
    constexpr std::string_view MID = ".mid";
    if (job.name.size() > PNG.size() && job.name.compare(job.name.size() - PNG.size(), PNG.size(), PNG) == 0) {
        importPictureFile(job, outcome);
        return;
    }
    if (job.name.size() > MID.size() && job.name.compare(job.name.size() - MID.size(), MID.size(), MID) == 0) {
        importTuneFile(job, outcome);
        return;
    }
    // A view onto the job's bytes, not a copy; the assemblers below all read from it.
    const std::string_view listing(reinterpret_cast<const char*>(job.bytes.data()), job.bytes.size());
    // The kind is told by the head line, so a renamed listing still
    // assembles.
    if (isPictureListing(listing)) {
        const AssembledPicture picture = assemblePicture(listing);
        writeAssembled(job, picture.problems, picture.bytes, {}, outcome);
        return;
    }
    if (isViewListing(listing)) {
        assembleViewFile(job, listing, outcome);
        return;
    }
    if (isObjectListing(listing)) {
        const AssembledObjects objects = assembleObjects(listing);
        writeAssembled(job, objects.problems, objects.bytes, objects.warnings, outcome);
        return;
    }
    if (isSoundListing(listing)) {
        const AssembledSound sound = assembleSound(listing);
        writeAssembled(job, sound.problems, sound.bytes, {}, outcome);
        return;
    }
    // Whatever has none of the heads above is taken as a logic, so a listing with a spoilt head
    // line gets its error from the logic assembler. That one gives a single line and reason, where
    // the others give a list of problems.
    const AssembledLogic logic = assembleLogic(listing, TEXT_KEY);
    if (!logic.ok) {
        failWith(outcome, listing::problemLine(job.name, {logic.line, logic.reason}));
        return;
    }
    if (job.keep || writeWhole(job.stem, logic.bytes.data(), logic.bytes.size(), outcome))
        outcome = {"Done.\n", warningLines(job.name, logic.warnings), true};
}
