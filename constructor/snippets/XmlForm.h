#ifndef PARLAN_CONSTRUCTOR_SNIPPETS_XMLFORM_H
#define PARLAN_CONSTRUCTOR_SNIPPETS_XMLFORM_H

// The snippet aid: the tool window that turns pictures and texts into XML items.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace parlan::constructor {

/// The snippet aid: a modeless tool window that turns pictures and texts into XML items.
class TXMLform : public QWidget {
    Q_OBJECT
public:
    explicit TXMLform(QWidget* parent = nullptr);

    /// The file that "Load image" chose last; empty until one is chosen.
    const QString& ImagePath() const { return imagePath_; }
    /// The picture the preview holds: null when none is loaded or loading failed.
    const QImage& Picture() const { return picture_; }

    /// Makes path the image: names it in the window and previews it when its format, as its
    /// extension names it, can be read; the preview hides otherwise.
    void LoadImage(const QString& path);

    /// "Load image": asks for a picture file and loads it when the dialog is confirmed.
    void TntBitBtn2Click();
    /// "Create XML": writes the picture item of the image into the output, when the image file
    /// has any bytes.
    void TntBitBtn1Click();
    /// "Picture is flag" clicked: a tick stays only on a 20 by 14 bitmap file.
    void isflagClick();
    /// "Convert": writes the extra-information item of the header and text into the output.
    void TntBitBtn3Click();

    /// The filter of the picture open dialog: every image format that this Qt reads.
    static QStringList PictureFilters();

    // The components, under the names the form gives them (also their object names).
    QTabWidget* PageControl1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* ImageLabel = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* LoadImageButton = nullptr;
    QPushButton* CreateXmlButton = nullptr;
    QCheckBox* isflag = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QPushButton* ConvertButton = nullptr;
    QPlainTextEdit* Memo4 = nullptr;
    QFileDialog* TnTOpenPictureDialog1 = nullptr;

private:
    QWidget* buildImagePage();
    QWidget* buildTextPage();

    QScrollArea* previewArea_ = nullptr;

    QString imagePath_;
    QImage picture_;
};

}  // namespace parlan::constructor

#endif
