<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>InstallerDialog</name>
    <message>
        <source>Don't display this message</source>
        <translation>不再显示此消息</translation>
    </message>
    <message>
        <source>Open Installer</source>
        <translation>打开安装程序</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Please install the required component using the Zarn installer.</source>
        <translation>请使用 Zarn 安装程序安装所需组件。</translation>
    </message>
</context>
</TS>
