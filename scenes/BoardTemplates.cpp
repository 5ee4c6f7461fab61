#include "scenes/BoardTemplates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "board/GridHandller.h"
#include "board/GridResizer.h"
#include "board/ReplayPlayer.h"
#include "board/Tile.h"
#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/PictureDisplay.h"
#include "platform/play/Levels.h"
#include "scenes/GamePictures.h"
#include "scenes/MenuPictures.h"
#include "scenes/PickedTileMark.h"
#include "scenes/SceneKit.h"
#include "scenes/Scenes.h"
#include "scenes/TileBurst.h"

namespace scenes {

namespace {

// Where boards go on the 720 x 1280 screen: below the header and the time bar, above
// the hint button and the banner.
constexpr engine::Rect kBoardArea{20, 200, 680, 860};

// Made once per run and shared by every tile: boards are made anew for every level.
const std::shared_ptr<engine::Picture>& backPicture() {
    static const auto picture = tileBack();
    return picture;
}

const std::shared_ptr<engine::Picture>& burstPicture() {
    static const auto picture = matchBurst();
    return picture;
}

// The boards' sizes and budgets are the rules' (platform/play/Levels.h); their names and how
// long a hint shows are the scene's own.
struct BoardLook {
    const char* gridName;
    float hintTime;
};
constexpr std::array<BoardLook, 10> kLooks{{
    {"Grid3X2", 1.0f},
    {"Grid4X3", 1.0f},
    {"Grid4X4", 1.5f},
    {"Grid5X4", 1.5f},
    {"Grid6x5", 2.0f},
    {"Grid6x6", 2.0f},
    {"Grid6x7", 2.5f},
    {"Grid6x8", 2.5f},
    {"Grid7x8", 3.0f},
    {"Grid8x8", 3.0f},
}};

const std::array<BoardTemplate, 10> kBoards = [] {
    std::array<BoardTemplate, 10> boards{};
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const play::LevelBoard& level = play::kLevelBoards[i];
        boards[i] = {kLooks[i].gridName, level.rows,       level.columns,
                     level.noOfMoves,    level.timerValue, kLooks[i].hintTime};
    }
    return boards;
}();

bool sameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The board's object is as wide as its columns of square cells, so that the resizer's
// width / columns is the cell; the gaps between cells spill evenly past both sides.
void buildBoard(engine::GameObject& root, const BoardTemplate& board) {
    const int cols = board.columns;
    const int rows = board.rows;
    const float gap = cols >= 6 ? 6.0f : 10.0f;
    const float cell =
        std::floor(std::min((kBoardArea.w - static_cast<float>(cols - 1) * gap) / static_cast<float>(cols),
                            (kBoardArea.h - static_cast<float>(rows - 1) * gap) / static_cast<float>(rows)));
    const float width = static_cast<float>(cols) * cell;
    const float height = static_cast<float>(rows) * cell + static_cast<float>(rows - 1) * gap;
    root.rect = {(engine::kScreenWidth - width) / 2, kBoardArea.y + (kBoardArea.h - height) / 2, width, height};

    auto& layout = root.addComponent<engine::GridLayout>();
    layout.cellSize = {cell, cell};
    layout.spacing = {gap, gap};
    layout.columns = cols;
    auto& resizer = root.addComponent<GridResizer>();
    resizer.Container = &root;
    resizer.divideBy = cols;

    auto& grid = root.addComponent<GridHandller>();
    grid.maxTexture = board.pairs();
    grid.targetMatch = board.pairs();
    grid.noOfMoves = board.noOfMoves;
    grid.timerValue = board.timerValue;
    grid.hintTime = board.hintTime;
    // After the board, so that it presses once the board has counted the frame.
    root.addComponent<ReplayPlayer>();

    const float inset = std::round(cell * 0.06f);
    for (int i = 0; i < board.tiles(); ++i) {
        // "Button" in the name gives a press its click.
        auto& tileObject = root.addChild("TileButton (" + std::to_string(i) + ")");
        tileObject.rect = {0, 0, cell, cell};
        // The back is a picture drawn in white, so the match's fade to the back's own
        // colour with no alpha leaves nothing of it.
        auto& back = tileObject.addComponent<engine::Image>();
        back.picture = backPicture();
        back.cornerRadius = cell * 0.14f;
        auto& button = tileObject.addComponent<engine::Button>();
        auto& tile = tileObject.addComponent<Tile>();

        auto& face = tileObject.addChild("Picture");
        face.rect = {inset, inset, cell - 2 * inset, cell - 2 * inset};
        auto& display = face.addComponent<engine::PictureDisplay>();
        face.setActive(false);

        // Drawn over the face while the player's own pick shows.
        auto& mark = tileObject.addChild("PickedMark");
        mark.rect = {0, 0, cell, cell};
        const float edge = std::max(4.0f, inset);
        const engine::Color frame = kit::kInk;
        for (const engine::Rect bar : {engine::Rect{0, 0, cell, edge}, engine::Rect{0, cell - edge, cell, edge},
                                       engine::Rect{0, 0, edge, cell}, engine::Rect{cell - edge, 0, edge, cell}}) {
            kit::panel(mark, "Frame", bar, frame);
        }
        static const auto tick = checkBadgePicture(kit::kAccent);
        auto& badge = mark.addChild("Tick");
        const float badgeSide = std::round(cell * 0.34f);
        badge.rect = {cell - badgeSide - edge / 2, edge / 2, badgeSide, badgeSide};
        badge.addComponent<engine::Image>().picture = tick;
        mark.setActive(false);
        auto& pickedMark = tileObject.addComponent<PickedTileMark>();
        pickedMark.tile = &tile;
        pickedMark.face = &face;
        pickedMark.mark = &mark;

        tile._rawImage = &display;
        tile._btn = &button;
        button.addPressAction([handle = engine::Handle<Tile>(&tile)] {
            if (handle) handle->OnButtonClick(handle->gameObject());
        });
        grid.imageButton.emplace_back(&tileObject);
    }
}

void buildBurst(engine::GameObject& root) {
    root.addComponent<engine::Image>().picture = burstPicture();
    root.addComponent<TileBurst>();
}

}  // namespace

const std::array<BoardTemplate, 10>& boardTemplates() { return kBoards; }

void paintBoardPictures() {
    backPicture();
    burstPicture();
}

const BoardTemplate* boardForLevel(int level) {
    return level >= 1 && level <= static_cast<int>(kBoards.size()) ? &kBoards[static_cast<std::size_t>(level - 1)]
                                                                   : nullptr;
}

const BoardTemplate* boardNamed(std::string_view gridName) {
    for (const auto& board : kBoards) {
        if (sameName(board.gridName, gridName)) return &board;
    }
    return nullptr;
}

void registerBoardTemplates(engine::Engine& engine) {
    for (const auto& board : kBoards) {
        engine.registerTemplate(std::string("Prefabs/Grid/") + board.gridName,
                                [&board](engine::GameObject& root) { buildBoard(root, board); });
    }
    engine.registerTemplate("Prefabs/TileExplosion", buildBurst);
}

}  // namespace scenes
