#pragma once

typedef struct _GstElement GstElement;

namespace kalido::audio {

// Watches what an audio decoder puts out; when it decodes an MP3 file whose header records
// the encoder delay and padding, those samples are cut so the music meets the next track
// sample for sample. Other decoders and streams pass untouched. For playbin's element-setup.
void AttachMp3Trim(GstElement *element);

} // namespace kalido::audio
