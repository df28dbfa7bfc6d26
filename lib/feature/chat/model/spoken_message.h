#pragma once
#include "chat_model.h"

// The message as it is read aloud: an answer gives the words it shows, without Markdown marks.
ChatModel spokenMessage(const ChatModel &message);
