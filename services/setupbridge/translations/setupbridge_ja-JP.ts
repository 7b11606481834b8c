<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>InstallerDialog</name>
    <message>
        <source>Don't display this message</source>
        <translation>このメッセージを表示しない</translation>
    </message>
    <message>
        <source>Open Installer</source>
        <translation>インストーラを開く</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Please install the required component using the Zarn installer.</source>
        <translation>Zarn インストーラを使用して必要なコンポーネントをインストールしてください。</translation>
    </message>
</context>
</TS>
