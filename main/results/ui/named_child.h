// A child widget of a result window, made with its object name: the window driver and
// the tests find the controls by it.
#pragma once

#include <utility>

#include <QString>
#include <QWidget>

template <class W, class... A>
W* Make(QWidget* parent, const char* name, A&&... args)
{
    auto* w = new W(std::forward<A>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
