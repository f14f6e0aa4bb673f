// A page or form that keeps the room its controls need and scrolls when its window is
// smaller than that (a 1366 × 768 laptop), in place of forcing the window off the screen.
#pragma once

class QScrollArea;
class QWidget;

// A frameless scroll area in the place of `content`, holding it and stretching it to
// its own width and height where there is room. The area takes the content's object
// name (so the page is found and chosen as before); the content is renamed with the
// suffix "_body". The area's parent is the content's parent.
QScrollArea* ScrollingPage(QWidget* content);
