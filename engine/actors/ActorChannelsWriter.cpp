#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/channels/ChannelWriter.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileStream.h"

int32_t Actor::WriteChannels(FileStream* stream) {
    if (!stream) return -1;
    FileIoState& io = GetFileIoState();
    stream->Printf((io.SceneFileOptions & kWriteIkChannels) ? "\tikchannels\n\t\t{\n" : "\tchannels\n\t\t{\n");
    // Each class decides for itself whether it is written. The count is read
    // again after each channel.
    for (int32_t i = 1; channels && i <= channels->Count(); ++i)
        if (auto* channel = static_cast<Channel*>(channels->GetAt(i))) channel->WriteBlock(stream);
    stream->Printf("\t\t}\n");
    if (!stream->HasWriteError()) return 0;
    io.WriteFailedFlag = 1;
    return -1;
}
