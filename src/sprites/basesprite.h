#pragma once

// own
#include "boardsprite.h"
// Qt
#include <QImage>
#include <QPixmap>
#include <QWidget>
// std
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

// The board's design space: every sprite keeps its box in these units and maps it onto the
// board panel's pixels with two independent scale factors.
constexpr int32_t BoardDesignWidth = 1280;
constexpr int32_t BoardDesignHeight = 794;

// Rounds to the nearest integer, halves to the even one (22.5 gives 22, 23.5 gives 24).
int32_t RoundHalfEven(double value);

// Maps a design box onto the board panel's current size: sets the two scale factors and
// returns the pixel box. The width is one frame's width times count (rounded before).
QRect MapDesignBox(const QWidget *board, int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, double &kx,
                   double &ky);

// A picture file that is missing or cannot be decoded; what() names the file, the folder
// searched and which way the program runs (portable or installed).
class TPictureError : public std::runtime_error
{
public:
    explicit TPictureError(const std::string &fileName);
};

class TPictureJob;

// When a sprite's picture is decoded: at once, or once the board has been painted (a picture
// the resting board does not show need not keep the first board waiting).
enum class TDecode { Now, AfterFirstPaint };

// An image sprite: a child of the board panel that shows a picture of the pictures folder,
// stretched to its box, with the picture's transparency. A mouse press on it is a press on
// the board (BoardHost->DoNextTask()).
class TSpriteImage : public TBoardSprite
{
    Q_OBJECT

public:
    // The panel owns the sprite. An empty file name leaves the picture empty (drawn surfaces).
    TSpriteImage(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH, int32_t ACount,
                 const std::string &AFileName, TDecode AWhen = TDecode::Now);

    // Shows AFileName of platform::PicturesDir(); throws TPictureError when the file is missing or not a
    // picture. Files are decoded once, on a worker thread, and shared by every sprite that
    // shows them, until ClearPictureCache(); the sprite waits for its picture only when it is
    // first painted or read. A picture decoded AfterFirstPaint starts when a sprite has been
    // painted, or at once when its own sprite is painted or read first.
    void LoadPicture(const std::string &AFileName, TDecode AWhen = TDecode::Now);
    // Starts decoding a picture file for sprites of this design size that are yet to be made,
    // while the program does other things; nothing when the file is missing. The sprites
    // made afterwards take it, even after ClearPictureCache(), until DropFetchedAhead().
    static void FetchAhead(const std::string &AFileName, QSize ADesignSize);
    // Forgets the pictures fetched ahead that no sprite took.
    static void DropFetchedAhead();
    // Keeps every decoded picture in ADir for the next start, and reads it from there instead
    // of decoding the file again while the file is unchanged; "" keeps none (the default). Set
    // before the first picture is loaded.
    static void KeepDecodedPictures(const std::string &ADir);
    // Pictures fetched ahead that no sprite has taken yet.
    static int FetchedAheadCount();
    // Starts decoding every picture left for after the first paint.
    static void DecodeWaitingPictures();
    // Pictures left for after the first paint that have not started decoding yet.
    static int WaitingPictureCount();
    // True when the picture file exists and its header reads as a picture.
    static bool CanLoadPicture(const std::string &AFileName);
    // Renderings of picture files kept for sprites that show the same file at the same size.
    static int SharedRenderingCount();
    // Forgets the decoded pictures, so that the next loads read the files again.
    static void ClearPictureCache();

    // Maps the design box onto the panel's current size and renders the picture anew.
    void UpdateScale() override;

    // The file last loaded ("" for a drawn surface).
    const std::string &FileName() const { return m_fileName; }
    // The picture, for sprites that are drawn into; call PictureChanged() after drawing.
    bool HasPicture() { return !Picture().isNull(); }
    QImage &Picture();
    void PictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::string m_fileName;
    std::shared_ptr<TPictureJob> m_decoding;
    QImage m_picture;
    QPixmap m_scaled;
    bool m_scaledValid = false;
    bool m_drawnInto = false;
};
