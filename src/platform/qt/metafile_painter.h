// Plays a parsed metafile onto a QPainter: the picture's frame is mapped onto the target
// rectangle, so a metafile is drawn afresh at every size (never a scaled bitmap).
#pragma once

#include <QImage>
#include <QRectF>

#include "platform/core/metafile.h"

class QPainter;

namespace ludora {

// Draws the records into target (painter coordinates), clipped to it. The painter's state is
// left as it was.
void PlayMetafile(const Metafile& mf, QPainter& painter, const QRectF& target);

// The metafile drawn on a transparent picture of the given size.
QImage RenderMetafile(const Metafile& mf, int width, int height);

}  // namespace ludora
