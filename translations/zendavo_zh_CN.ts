<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>zendavo::DesktopServices</name>
    <message>
        <source>Pictures (*.bmp *.jpg *.png *.JPG *.PNG *.JPEG *.jpeg *.heic *.HEIC *.heif *.HEIF *.hif *.HIF *.avif *.AVIF *.webp *.WEBP *.jxl *.JXL)</source>
        <translation>图片文件（*.bmp;*.jpg;*.png;*.heic;*.heif;*.hif;*.avif;*.webp;*.jxl）(*.bmp *.jpg *.png *.JPG *.PNG *.JPEG *.jpeg *.heic *.HEIC *.heif *.HEIF *.hif *.HIF *.avif *.AVIF *.webp *.WEBP *.jxl *.JXL)</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>信息：</translation>
    </message>
</context>
<context>
    <name>zendavo::MainWindow</name>
    <message>
        <source>Drop photos here

Only jpg and png for now</source>
        <translation>欲加水印的图片拖入此处

暂只支持jpg/png格式图片</translation>
    </message>
    <message>
        <source>Clear list</source>
        <translation>清空列表</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>水印位置</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Support the author: thank you!</source>
        <translation>支持作者 您的支持是我最大的鼓励</translation>
    </message>
</context>
<context>
    <name>zendavo::SettingsWindow</name>
    <message>
        <source>Top left</source>
        <translation>左上角</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>上居中</translation>
    </message>
    <message>
        <source>Top right</source>
        <translation>右上角</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左居中</translation>
    </message>
    <message>
        <source>Centre</source>
        <translation>居  中</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右居中</translation>
    </message>
    <message>
        <source>Btm left</source>
        <translation>左下角</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>下居中</translation>
    </message>
    <message>
        <source>Btm right</source>
        <translation>右下角</translation>
    </message>
    <message>
        <source>Watermark settings</source>
        <translation>水印设置</translation>
    </message>
    <message>
        <source>Left/right (0-1000)</source>
        <translation>左右边距（0-1000）</translation>
    </message>
    <message>
        <source>Top/bottom (0-1000)</source>
        <translation>上下边距（0-1000）</translation>
    </message>
    <message>
        <source>Restore defaults</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>Preview and save</source>
        <translation>预览并保存</translation>
    </message>
    <message>
        <source>This version only keys out white; more is coming in later updates...</source>
        <translation>本版本暂只支持水印扣白，更多功能期待后续更新...</translation>
    </message>
</context>
<context>
    <name>zendavo::SourceList</name>
    <message>
        <source>File name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>路径</translation>
    </message>
</context>
<context>
    <name>zendavo::ThanksWindow</name>
    <message>
        <source>Thanks for your support</source>
        <translation>感谢支持</translation>
    </message>
</context>
<context>
    <name>zendavo::WatermarkSlot</name>
    <message>
        <source>Choose a picture</source>
        <translation>请选择水印文件</translation>
    </message>
    <message>
        <source>Mark %1</source>
        <extracomment>The output folder stays 水印N in every language; this is only the box&apos;s caption.</extracomment>
        <translation>水印%1</translation>
    </message>
</context>
</TS>
