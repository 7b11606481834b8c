<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>RealtimePrepDialog</name>
    <message>
        <source>Help</source>
        <translation>ヘルプ</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>出力</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation>アニメーション</translation>
    </message>
    <message>
        <source>Shell Materials</source>
        <translation>シェル マテリアル</translation>
    </message>
    <message>
        <source>Use Animation Clips</source>
        <translation>アニメーション クリップを使用</translation>
    </message>
    <message>
        <source>Export:</source>
        <translation>書き出し:</translation>
    </message>
    <message>
        <source>Baked Materials</source>
        <translation>ベイク済みマテリアル</translation>
    </message>
    <message>
        <source>Original Materials</source>
        <translation>元のマテリアル</translation>
    </message>
    <message>
        <source>Advanced Settings</source>
        <translation>詳細設定</translation>
    </message>
    <message>
        <source>Viewer:</source>
        <translation>ビューア:</translation>
    </message>
</context>
</TS>
