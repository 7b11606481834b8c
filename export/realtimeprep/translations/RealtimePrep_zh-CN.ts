<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>RealtimePrepDialog</name>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>输出</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>动画</translation>
    </message>
    <message>
        <source>Shell Materials</source>
        <translation>壳材质</translation>
    </message>
    <message>
        <source>Use Animation Clips</source>
        <translation>使用动画剪辑</translation>
    </message>
    <message>
        <source>Export:</source>
        <translation>导出:</translation>
    </message>
    <message>
        <source>Baked Materials</source>
        <translation>烘焙材质</translation>
    </message>
    <message>
        <source>Original Materials</source>
        <translation>原始材质</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>高级设置</translation>
    </message>
    <message>
        <source>Viewer:</source>
        <translation>查看器:</translation>
    </message>
</context>
</TS>
