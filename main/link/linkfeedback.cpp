/*
 * Keeps the registered feedback as a plain pointer, never deleted here.
 */
#include "main/link/linkfeedback.h"

namespace {
LinkFeedback* g_feedback = nullptr;
}

void SetLinkFeedback(LinkFeedback* feedback)
{
    g_feedback = feedback;
}

LinkFeedback* CurrentLinkFeedback()
{
    return g_feedback;
}
