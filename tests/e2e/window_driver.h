// Driving the real main window from a test: its children found by object name, and
// the modal windows it opens answered as they come up.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

// Answers the program's modal windows as they come up, by object name (started once
// the application exists). An answer runs outside the polling timer.
class ModalAnswers {
public:
    void Start()
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible() || busy_.count(w))
                return;
            const auto it = answers_.find(w->objectName());
            if (it == answers_.end())
                return;
            busy_.insert(w);
            QTimer::singleShot(0, w, [this, w, answer = it->second] {
                answer(w);
                busy_.erase(w);
            });
        });
        timer_.start();
    }
    void On(const QString& name, std::function<void(QWidget*)> answer) { answers_[name] = std::move(answer); }

private:
    QTimer timer_;
    std::map<QString, std::function<void(QWidget*)>> answers_;
    std::set<QWidget*> busy_; // answers running (a nested modal window keeps them open)
};

template <class T>
T* Child(QWidget* w, const char* name)
{
    return w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
}
