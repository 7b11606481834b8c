<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QVXCommuChannel</name>
    <message>
        <source>glTF export</source>
        <translation>glTF 导出</translation>
    </message>
</context>
</TS>
