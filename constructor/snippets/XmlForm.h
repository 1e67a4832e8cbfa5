#ifndef PARLAN_CONSTRUCTOR_SNIPPETS_XMLFORM_H
#define PARLAN_CONSTRUCTOR_SNIPPETS_XMLFORM_H

#include <QWidget>

namespace parlan::constructor {

/// The snippet aid: a modeless tool window that turns pictures and texts into XML items.
class TXMLform : public QWidget {
    Q_OBJECT
public:
    explicit TXMLform(QWidget* parent = nullptr);
};

}  // namespace parlan::constructor

#endif
